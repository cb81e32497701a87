#pragma once
// A screen test over a fixture photo library: the library's folder tree filled with small PNG
// photos of distinct colours (and stand-in movies), and helpers to work the album picker.

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>

#include "platform/media/AssetLibrary.h"
#include "platform/media/MediaScript.h"
#include "platform/media/picker/AssetGridCell.h"
#include "platform/testing/ui/UIFixture.h"
#include "ui/photos/PeloAssetCollectionViewController.h"

namespace muyou::test {

class PhotoAlbumFixture : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        platform::resetMediaScript();
    }
    void TearDown() override {
        platform::resetMediaScript();
        UIFixture::TearDown();
    }

    // The colour of the n-th fixture photo (n from 1), so a snapshot shows which is where.
    static platform::Color photoColour(int n) { return platform::Color::rgb((n * 40) % 256, (n * 90) % 256, 200 - (n * 13) % 200); }

    static void writePhoto(const std::filesystem::path& relative, const platform::Color& colour,
                           platform::Size size = {40, 40}) {
        const auto path = platform::photoLibraryFolder() / relative;
        std::filesystem::create_directories(path.parent_path());
        const auto bytes = platform::Image::solid(colour, size)->pngData();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static void writeMovie(const std::filesystem::path& relative) {
        const auto path = platform::photoLibraryFolder() / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << "movie bytes";
    }
    // `count` photos IMG_0001.png ... in the album's folder, colours from `firstColour`.
    static void writeAlbum(const std::string& album, int count, int firstColour = 1) {
        for (int i = 1; i <= count; ++i) {
            writePhoto(fmt::format("{}/IMG_{:04d}.png", album, i), photoColour(firstColour + i - 1));
        }
    }

    static std::string camera(int n) { return fmt::format("相机胶卷/IMG_{:04d}.png", n); }

    // The thumbnail of the asset on screen in the grid, after scrolling its row into view.
    platform::AssetThumbnailView* thumbnail(PeloAssetCollectionViewController& grid, const std::string& asset) {
        const auto& assets = grid.assets();
        for (std::size_t i = 0; i < assets.size(); ++i) {
            if (assets[i]->relativePath().generic_string() != asset) continue;
            const int row = int(i) / grid.perRow();
            if (!ui.scrollToRow(grid.tableView(), {2, row})) return nullptr;
            ui.settle();
            for (auto* v : ui.findAll<platform::AssetThumbnailView>()) {
                if (v->accessibilityLabel() == asset) return v;
            }
        }
        ADD_FAILURE() << "the grid shows no thumbnail of " << asset << "\n" << ui.dumpTree();
        return nullptr;
    }
    bool tapAsset(PeloAssetCollectionViewController& grid, const std::string& asset) {
        auto* thumb = thumbnail(grid, asset);
        return thumb && ui.tap(*thumb);
    }
    // The strip's thumbnails, by the asset each shows, in order.
    static std::vector<std::string> strip(PeloAssetCollectionViewController& grid) {
        std::vector<std::string> shown;
        for (const auto& v : grid.bottomThumbnails()) shown.push_back(v->accessibilityLabel());
        return shown;
    }
    static std::vector<std::string> selection(PeloAssetCollectionViewController& grid) {
        std::vector<std::string> shown;
        for (const auto& a : grid.selectedAssets->assets()) shown.push_back(a->relativePath().generic_string());
        return shown;
    }
};

}  // namespace muyou::test
