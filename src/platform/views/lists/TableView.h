#pragma once
// A table: a vertical scroll view of rows in sections, with section headers and footers, a
// table header and footer view, an index bar of section titles, selection, editing and swipe
// to delete.
//
// Data: the data source gives the sections, the rows and a cell for each row; the delegate
// gives heights, header and footer views and hears of selection. The table asks for counts and
// heights when it loads (at its first layout, and on reloadData or an update) and keeps them:
// between updates it does not ask again, so the data source changes its data and tells the
// table in the same turn (deleteRows after removing the record, say).
//
// Cells: only the rows in view have cells (no margin beyond the bounds). A row that scrolls out
// gives its cell back to the reuse queue of its identifier; dequeueReusableCell hands it out
// again, the same object, after prepareForReuse. Cell classes are registered per identifier,
// so a dequeue for a row always gives a cell.
//
// Updates: insert, delete and reload of rows and sections, alone or grouped between
// beginUpdates and endUpdates, with an animation kind. At the end of the updates the data
// source's new counts must equal the old ones less the deletions plus the insertions, section
// by section; otherwise the table throws std::logic_error (a programming error, as it would
// corrupt the rows). Deletions refer to the rows before the updates, insertions to the rows
// after. Leaving cells animate out (fading, or sliding their way) for 0.3 seconds of the clock
// and then go back to the reuse queue; the rows that stay keep their cells and move.
//
// Touches: a tap on a row highlights it while the finger is down and selects it when the
// finger lifts on it (didSelectRow); the pan that scrolls the table takes the touch and the
// highlight goes. One row is selected at a time unless multiple selection is allowed, where a
// tap on a selected row deselects it. A leftward swipe on a row the data source can edit opens
// its delete button, titled by the delegate; a tap on it commits the deletion through the data
// source; any other touch on the table closes it. In editing mode deletable rows show a round
// control on the left that opens the delete button.
//
// Plain tables float their section headers at the top while their section scrolls under them
// and draw separators for empty rows below the content unless a table footer view is set;
// grouped tables have a grey background and headers that scroll with the content.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/views/controls/ScrollView.h"
#include "platform/views/lists/IndexPath.h"
#include "platform/views/lists/ListUpdate.h"
#include "platform/views/lists/TableViewCell.h"

namespace platform {

class TableView;
class Label;

enum class TableViewStyle { Plain, Grouped };
enum class TableViewRowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewSeparatorStyle { None, SingleLine };

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView& tableView) {
        (void)tableView;
        return 1;
    }
    virtual int numberOfRows(TableView& tableView, int section) = 0;
    // A cell for the row, usually dequeued from the table; never none.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView& tableView, IndexPath indexPath) = 0;
    // Texts for the standard header and footer views (none: no text).
    virtual std::optional<std::string> titleForHeader(TableView& tableView, int section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    virtual std::optional<std::string> titleForFooter(TableView& tableView, int section) {
        (void)tableView, (void)section;
        return std::nullopt;
    }
    // The titles of the index bar down the right edge (none: no index bar).
    virtual std::vector<std::string> sectionIndexTitles(TableView& tableView) {
        (void)tableView;
        return {};
    }
    // The section a tap on an index title goes to (by default the title's position); a
    // negative or out-of-range answer leaves the table where it is.
    virtual int sectionForSectionIndexTitle(TableView& tableView, const std::string& title, int index) {
        (void)tableView, (void)title;
        return index;
    }
    // Whether the row can be deleted by a swipe (or the editing control). The default: no; a
    // data source that commits deletions says yes.
    virtual bool canEditRow(TableView& tableView, IndexPath indexPath) {
        (void)tableView, (void)indexPath;
        return false;
    }
    // The user confirmed: the data source changes its data and updates the table.
    virtual void commitEditingStyle(TableView& tableView, TableViewCellEditingStyle style, IndexPath indexPath) {
        (void)tableView, (void)style, (void)indexPath;
    }
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // The table works the height out: the row height, or the header and footer height of the
    // table when the section has a title (grouped tables: always), else 0.
    static constexpr double automaticDimension = -1;

    virtual double heightForRow(TableView& tableView, IndexPath indexPath);
    virtual double heightForHeader(TableView& tableView, int section) {
        (void)tableView, (void)section;
        return automaticDimension;
    }
    virtual double heightForFooter(TableView& tableView, int section) {
        (void)tableView, (void)section;
        return automaticDimension;
    }
    // Views of the delegate's own in place of the standard ones (asked when the section comes
    // into view).
    virtual ViewRef viewForHeader(TableView& tableView, int section) {
        (void)tableView, (void)section;
        return nullptr;
    }
    virtual ViewRef viewForFooter(TableView& tableView, int section) {
        (void)tableView, (void)section;
        return nullptr;
    }
    virtual void willDisplayCell(TableView& tableView, TableViewCell& cell, IndexPath indexPath) {
        (void)tableView, (void)cell, (void)indexPath;
    }
    virtual bool shouldHighlightRow(TableView& tableView, IndexPath indexPath) {
        (void)tableView, (void)indexPath;
        return true;
    }
    // The row a tap selects (none: no selection).
    virtual std::optional<IndexPath> willSelectRow(TableView& tableView, IndexPath indexPath) {
        (void)tableView;
        return indexPath;
    }
    virtual void didSelectRow(TableView& tableView, IndexPath indexPath) { (void)tableView, (void)indexPath; }
    virtual void didDeselectRow(TableView& tableView, IndexPath indexPath) { (void)tableView, (void)indexPath; }
    virtual TableViewCellEditingStyle editingStyleForRow(TableView& tableView, IndexPath indexPath) {
        (void)tableView, (void)indexPath;
        return TableViewCellEditingStyle::Delete;
    }
    virtual std::string titleForDeleteConfirmationButton(TableView& tableView, IndexPath indexPath) {
        (void)tableView, (void)indexPath;
        return "删除";
    }
};

// The standard header and footer: a text label on a grey band (plain tables) or grey text
// above or below the group (grouped tables).
class TableViewHeaderFooterView : public View {
public:
    TableViewHeaderFooterView();
    std::string className() const override { return "TableViewHeaderFooterView"; }
    Label& textLabel() const { return *textLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> textLabel_;
};

// The index bar of a table: its titles top to bottom, centred in its height; a touch on a title
// (or a drag across them) sends the table it is on to that title's section.
class SectionIndexView : public View {
public:
    static constexpr double width = 15;  // the narrowest, enough for a letter
    static constexpr double margin = 2;  // on each side of the widest title
    std::string className() const override { return "SectionIndexView"; }

    void setTitles(const std::vector<std::string>& titles);
    // Wide enough for every title in full: `width`, or the widest title and the margins.
    double preferredWidth() const;
    const std::vector<std::string>& titles() const { return titles_; }
    // The title's label, for finding and tapping it; none when there is no such title.
    Label* labelForTitle(const std::string& title) const;

    void layoutSubviews() override;
    void touchesBegan(const TouchEvent& event) override;
    void touchesMoved(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;
    void touchesCancelled(const TouchEvent& event) override;
    bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const override;

private:
    void touchAt(Point point);

    std::vector<std::string> titles_;
    std::vector<std::shared_ptr<Label>> labels_;
    int lastIndex_ = -1;
};

class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;

    explicit TableView(const Rect& frame = Rect(), TableViewStyle style = TableViewStyle::Plain);
    ~TableView() override;
    std::string className() const override { return "TableView"; }

    TableViewStyle style() const { return style_; }

    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }
    // Also the scroll view's delegate.
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    // --- Look ---
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height);
    double sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(double height);
    TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewSeparatorStyle style);
    Color separatorColor() const { return separatorColor_; }
    void setSeparatorColor(Color color);
    // Left and right: the separators' margins (cells may set their own).
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets insets);
    // Above the first section and below the last, as wide as the table, as high as their frames.
    const ViewRef& tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(ViewRef view);
    const ViewRef& tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(ViewRef view);

    // --- Cells ---
    void registerCellFactory(const std::string& reuseIdentifier, CellFactory factory);
    template <typename Cell>
    void registerClass(const std::string& reuseIdentifier,
                       TableViewCellStyle style = TableViewCellStyle::Default) {
        registerCellFactory(reuseIdentifier, [style](const std::string& id) {
            return std::static_pointer_cast<TableViewCell>(std::make_shared<Cell>(style, id));
        });
    }
    // A cell from the reuse queue (prepared for reuse), or a new one of the registered class;
    // none when neither is there.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // The same, the queued cell that `showsAlready` says shows what the row will show taken
    // first: a reload that moves the rows hands each its own cell again, with nothing to lay out.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier,
                                                       const std::function<bool(const TableViewCell&)>& showsAlready);
    // The same for a row: never none (std::logic_error when the identifier has no class).
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier, IndexPath indexPath);

    // --- Data ---
    // Forgets the counts and heights and every cell (back to the reuse queues); asks again.
    void reloadData();
    int numberOfSections();
    int numberOfRows(int section);

    void beginUpdates();
    void endUpdates();
    void insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
    void insertSections(const std::set<int>& sections, TableViewRowAnimation animation);
    void deleteSections(const std::set<int>& sections, TableViewRowAnimation animation);
    void reloadSections(const std::set<int>& sections, TableViewRowAnimation animation);

    // --- Geometry, in content coordinates ---
    Rect rectForSection(int section);
    Rect rectForHeaderInSection(int section);
    Rect rectForFooterInSection(int section);
    Rect rectForRow(IndexPath indexPath);
    std::optional<IndexPath> indexPathForRowAtPoint(Point point);
    std::vector<IndexPath> indexPathsForRowsInRect(const Rect& rect);
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell);

    // The cells in view (laid out first), in row order; a row's cell when it is in view.
    std::vector<TableViewCell*> visibleCells();
    std::vector<IndexPath> indexPathsForVisibleRows();
    TableViewCell* cellForRow(IndexPath indexPath);
    // The header (or footer) view of a section in view.
    View* headerViewForSection(int section);
    View* footerViewForSection(int section);

    void scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated);

    // --- Selection ---
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool on);
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool on);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const;
    // From code: no delegate calls. Selecting none deselects all.
    void selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
    void deselectRow(IndexPath indexPath, bool animated);

    // --- Editing ---
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    // The row whose delete button is open.
    std::optional<IndexPath> deleteConfirmationIndexPath() const { return confirming_; }
    // Opens the row's delete button as a swipe would (when the row can be edited); closes it.
    bool showDeleteConfirmation(IndexPath indexPath, bool animated = true);
    void hideDeleteConfirmation(bool animated = true);

    // --- Index bar ---
    // The index bar when the data source gives titles.
    SectionIndexView* sectionIndexView() const { return indexView_.get(); }
    // What a touch on index title `index` does.
    void scrollToSectionIndex(int index);

    // --- View ---
    void setFrame(const Rect& frame) override;
    void setBounds(const Rect& bounds) override;
    void layoutSubviews() override;
    void draw(cairo_t* cr, const Rect& rect) override;
    View* hitTest(Point point) override;
    void touchesBegan(const TouchEvent& event) override;
    void touchesMoved(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;
    void touchesCancelled(const TouchEvent& event) override;

private:
    struct Section {
        double top = 0, header = 0, footer = 0;
        std::vector<double> rowTops;  // one more than rows: the last is the rows' end
        int rows() const { return int(rowTops.size()) - 1; }
        double rowsTop() const { return top + header; }
        double rowsEnd() const { return rowTops.back(); }
        double bottom() const { return rowsEnd() + footer; }
    };
    struct Update {
        ListChanges changes;
        TableViewRowAnimation animation = TableViewRowAnimation::None;
        bool any = false;
    };
    struct SupplementaryViews {
        ViewRef header, footer;
    };

    void ensureLoaded();
    // Counts and heights from the data source and delegate; the content size.
    void computeGeometry();
    void layoutTableHeaderFooter();
    void layoutCells();
    void layoutSupplementaryViews();
    void layoutIndexBar();
    std::shared_ptr<TableViewCell> makeCell(IndexPath indexPath);
    void recycle(const std::shared_ptr<TableViewCell>& cell);
    void configure(TableViewCell& cell, IndexPath indexPath);
    TableViewCell::TableLook look() const;
    double headerHeight(int section);
    double footerHeight(int section);
    void applyUpdate(const Update& update);
    void animateOut(const std::shared_ptr<TableViewCell>& cell, TableViewRowAnimation animation);
    void noteUpdate(TableViewRowAnimation animation);
    bool hasRow(IndexPath indexPath);
    bool canDelete(IndexPath indexPath);
    void commitDeletion(IndexPath indexPath);
    void userSelect(IndexPath indexPath);
    void handleSwipe(PanGestureRecognizer& swipe);
    void updateEditingControls();

    TableViewStyle style_;
    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    double rowHeight_ = 44, sectionHeaderHeight_, sectionFooterHeight_;
    TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::SingleLine;
    Color separatorColor_ = Color::rgb(200, 199, 204);
    EdgeInsets separatorInset_{0, 15, 0, 0};
    ViewRef tableHeaderView_, tableFooterView_;

    bool loaded_ = false;
    std::vector<Section> sections_;
    double sectionsTop_ = 0, sectionsBottom_ = 0;
    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuseQueues_;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
    std::vector<std::shared_ptr<TableViewCell>> leaving_;  // animating out
    std::map<int, SupplementaryViews> supplementary_;   // of the sections in view
    int updateDepth_ = 0;
    Update pending_;
    // Rows that are new since the last layout, with how they come in.
    std::map<IndexPath, TableViewRowAnimation> arriving_;
    bool animateLayout_ = false;

    std::set<IndexPath> selected_;
    bool allowsSelection_ = true, allowsMultipleSelection_ = false;
    std::optional<IndexPath> touchedRow_;
    bool touchClosesConfirmation_ = false;

    bool editing_ = false;
    std::optional<IndexPath> confirming_;
    std::shared_ptr<PanGestureRecognizer> swipe_;
    std::shared_ptr<GestureRecognizerDelegate> swipeGate_;
    std::optional<IndexPath> swipedRow_;

    std::shared_ptr<SectionIndexView> indexView_;
};

}  // namespace platform
