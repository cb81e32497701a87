#pragma once
// Two small records of the home pages that no screen uses yet: an industry entry of an area
// (`areaModel`) and a point for a map (`MapAnnotation`).

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/kits/MapKit.h"

namespace muyou {

// An industry entry: its id and its name, filled by key from a reply record (other keys ignored;
// a number is kept as its decimal text).
class areaModel {
public:
    std::optional<std::string> _id;
    std::optional<std::string> industrylist;

    void setValuesForKeysWithDictionary(const platform::Json& dictionary);
};

// The record a map point carries with it; declared for the annotation, never defined here.
class FileModel;

// A map point with its coordinate; its title and subtitle stay empty.
class MapAnnotation : public platform::kits::MapAnnotationProtocol {
public:
    platform::kits::LocationCoordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(platform::kits::LocationCoordinate2D coordinate) { coordinate_ = coordinate; }
    std::optional<std::string> title() const override { return title_; }
    std::optional<std::string> subtitle() const override { return subtitle_; }

    std::shared_ptr<FileModel> fileModel;

private:
    platform::kits::LocationCoordinate2D coordinate_;
    std::optional<std::string> title_, subtitle_;
};

}  // namespace muyou
