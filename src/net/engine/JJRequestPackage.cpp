/*
 * Makes request packages, refreshes their parameters and builds the text that identifies a
 * request.
 */
#include "net/engine/JJRequestPackage.h"

#include "net/engine/JJHTTPHelper.h"

namespace muyou {

std::shared_ptr<JJRequestPackage> JJRequestPackage::newInstance() {
    return std::make_shared<JJRequestPackage>();
}

void JJRequestPackage::rebuildParams() {
    params = JJHTTPHelper::rebuildParameter(params);
}

std::string JJRequestPackage::reqeustPathIdentifer() const {
    return buildRequestPathIdentifer(callerIdentifer, path);
}

std::string JJRequestPackage::buildRequestPathIdentifer(const std::optional<std::string>& callerIdentifer,
                                                        const std::optional<std::string>& path) {
    // Caller "A" with path "list" gives "A+list"; with both missing the result is a lone "+", so
    // it is never empty.
    return callerIdentifer.value_or("") + "+" + path.value_or("");
}

}  // namespace muyou
