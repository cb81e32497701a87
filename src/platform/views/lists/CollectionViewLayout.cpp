#include "platform/views/lists/CollectionViewLayout.h"

#include <algorithm>

#include "platform/views/lists/CollectionView.h"

namespace platform {

void CollectionViewLayout::invalidateLayout() {
    if (collectionView_) collectionView_->layoutInvalidated();
}

void CollectionViewFlowLayout::prepareLayout() {
    sections_.clear();
    contentSize_ = {};
    CollectionView* view = collectionView();
    if (!view) return;
    auto d = view->collectionDelegate();
    const double width = std::max(view->bounds().width() - view->contentInset().left - view->contentInset().right, 0.0);
    double y = 0;
    const int sectionCount = view->numberOfSections();
    sections_.resize(std::size_t(sectionCount));
    for (int s = 0; s < sectionCount; ++s) {
        Section& section = sections_[std::size_t(s)];
        section.top = y;
        const Size header = (d ? d->referenceSizeForHeader(*view, s) : std::nullopt).value_or(headerReferenceSize);
        if (header.height > 0) {
            section.header = Rect(0, y, width, header.height);
            y += header.height;
        }
        const EdgeInsets inset = (d ? d->insetForSection(*view, s) : std::nullopt).value_or(sectionInset);
        const double lineSpacing = (d ? d->minimumLineSpacingForSection(*view, s) : std::nullopt).value_or(minimumLineSpacing);
        const double spacing =
            (d ? d->minimumInteritemSpacingForSection(*view, s) : std::nullopt).value_or(minimumInteritemSpacing);
        const double available = width - inset.left - inset.right;
        y += inset.top;

        const int count = view->numberOfItems(s);
        std::vector<Size> sizes;
        sizes.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            sizes.push_back((d ? d->sizeForItem(*view, IndexPath::item(i, s)) : std::nullopt).value_or(itemSize));
        }
        // Break into lines: [first, end) item ranges.
        std::vector<std::pair<int, int>> lines;
        for (int i = 0; i < count;) {
            int end = i + 1;
            double used = sizes[std::size_t(i)].width;
            while (end < count && used + spacing + sizes[std::size_t(end)].width <= available + 1e-9) {
                used += spacing + sizes[std::size_t(end)].width;
                ++end;
            }
            lines.emplace_back(i, end);
            i = end;
        }
        section.items.resize(std::size_t(count));
        std::optional<double> previousGap;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const auto [first, end] = lines[l];
            const int n = end - first;
            double total = 0, height = 0;
            for (int i = first; i < end; ++i) {
                total += sizes[std::size_t(i)].width;
                height = std::max(height, sizes[std::size_t(i)].height);
            }
            const bool last = l + 1 == lines.size();
            double gap = spacing;
            if (n > 1) gap = last ? previousGap.value_or(spacing) : (available - total) / double(n - 1);
            double x = inset.left;
            for (int i = first; i < end; ++i) {
                const Size size = sizes[std::size_t(i)];
                section.items[std::size_t(i)] = Rect(x, y + (height - size.height) / 2, size.width, size.height);
                x += size.width + gap;
            }
            previousGap = n > 1 ? std::optional<double>(gap) : std::nullopt;
            y += height;
            if (!last) y += lineSpacing;
        }
        y += inset.bottom;
        const Size footer = (d ? d->referenceSizeForFooter(*view, s) : std::nullopt).value_or(footerReferenceSize);
        if (footer.height > 0) {
            section.footer = Rect(0, y, width, footer.height);
            y += footer.height;
        }
        section.bottom = y;
    }
    contentSize_ = {width, y};
}

Size CollectionViewFlowLayout::collectionViewContentSize() {
    return contentSize_;
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) {
    std::vector<CollectionViewLayoutAttributes> found;
    auto meets = [&](const Rect& frame) {
        return frame.maxY() > rect.minY() && frame.minY() < rect.maxY() && frame.maxX() > rect.minX() &&
               frame.minX() < rect.maxX();
    };
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const Section& section = sections_[s];
        if (section.bottom <= rect.minY()) continue;
        if (section.top >= rect.maxY()) break;
        if (section.header && meets(*section.header)) {
            found.push_back({{int(s), 0}, collectionElementKindSectionHeader, *section.header});
        }
        for (std::size_t i = 0; i < section.items.size(); ++i) {
            if (meets(section.items[i])) found.push_back({IndexPath::item(int(i), int(s)), {}, section.items[i]});
        }
        if (section.footer && meets(*section.footer)) {
            found.push_back({{int(s), 0}, collectionElementKindSectionFooter, *section.footer});
        }
    }
    return found;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItem(IndexPath path) {
    if (path.section < 0 || path.section >= int(sections_.size())) return std::nullopt;
    const Section& section = sections_[std::size_t(path.section)];
    if (path.item() < 0 || path.item() >= int(section.items.size())) return std::nullopt;
    return CollectionViewLayoutAttributes{path, {}, section.items[std::size_t(path.item())]};
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryView(
    const std::string& kind, IndexPath path) {
    if (path.section < 0 || path.section >= int(sections_.size())) return std::nullopt;
    const Section& section = sections_[std::size_t(path.section)];
    const auto& frame = kind == collectionElementKindSectionHeader   ? section.header
                        : kind == collectionElementKindSectionFooter ? section.footer
                                                                     : std::optional<Rect>();
    if (!frame) return std::nullopt;
    return CollectionViewLayoutAttributes{{path.section, 0}, kind, *frame};
}

}  // namespace platform
