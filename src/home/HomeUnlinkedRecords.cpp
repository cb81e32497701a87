/*
 * Fills areaModel from a JSON record through a table that pairs each key with the member taking
 * its value.
 */
#include "home/HomeUnlinkedRecords.h"

#include "net/KeyValue.h"

namespace muyou {

namespace {

const kv::Field<areaModel> kAreaFields[] = {
    {"_id", &areaModel::_id},
    {"industrylist", &areaModel::industrylist},
};

}  // namespace

void areaModel::setValuesForKeysWithDictionary(const platform::Json& dictionary) {
    kv::fill(*this, dictionary, kAreaFields);
}

}  // namespace muyou
