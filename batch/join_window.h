#pragma once

// The one-list Batch Join window: pieces with check boxes and row buttons
// (more options, play, remove), an Add menu fed by the open files, regions
// and recently added files, silence between pieces, and the advanced
// settings (output rate, channels, normalisation). The checked rows go back
// to the command in row order.

#include "batch/join_task.h"
#include "effects/framework/base/effect_dialog.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/keys.h"
#include "toolkit/window/base/window.h"
#include "toolkit/window/transfer/drag_drop.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class LMP3LosslessContext;
namespace platform {
class Menu;
}

enum : int32_t
{
    kJoinWindowLabelId = 101,
    kJoinWindowListId = 102,
    kJoinWindowAddId = 104,
    kJoinWindowSilenceOnId = 105,
    kJoinWindowSilenceId = 106, // its edits send this command too
    kJoinWindowAdvancedId = 108,

    kJoinListClick = 3001,
    kJoinListRightClick = 3002,
    kJoinMoveUp = 3003,
    kJoinMoveDown = 3004,
    kJoinRemove = 3005,
    kJoinSelectAll = 3006,
    kJoinBrowseFiles = 3007,
    kJoinAddAllOpened = 3008,
    kJoinAddAllRegions = 3009,
    kJoinDuplicate = 3010,
    kJoinPlay = 3011,
    kJoinAddAllRecent = 3012,
    kJoinAddFolder = 3013,
    // Add menu items: this plus the item's id, up to kJoinAddItemLast.
    kJoinAddItemBase = 3100,
    kJoinAddItemLast = 3200,
};

// The columns of a row the pointer can be over.
enum : int32_t
{
    kJoinHoverNone = -1,
    kJoinHoverName = 0,
    kJoinHoverMore = 1,
    kJoinHoverPlay = 2,
    kJoinHoverRemove = 3,
};

// The window's key table (Command is Ctrl here): Move Up, Move Down,
// Remove, select all, Play, Duplicate, Browse Files.
const LKeyToCommandMap* BatchJoinWindowKeys(size_t* count);

// Where a drop at row r puts a dragged row of a list of count rows: row 0
// above the second row, else r but at most the last row.
int32_t JoinDropTarget(int32_t r, int32_t count);

class BatchJoinWindow : public LLayoutWindow
{
public:
    explicit BatchJoinWindow(BatchJoinParameters* parameters, LMP3LosslessContext* sharedContext = nullptr);
    ~BatchJoinWindow() override;

    static void BuildLayout(LWindow* window, int x, int y, bool create);

    void Create() override;
    void OnReady() override;
    void OnDestroy() override;
    bool OnOK() override;
    bool CanClose() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;

    BatchJoinParameters* Parameters() const { return parameters_; }
    // The pieces: rows with their items and check states.
    int32_t RowCount() const { return int32_t(rows_.size()); }
    const BatchJoinItem& RowItem(int32_t row) const { return rows_[size_t(row)]; }
    bool IsRowChecked(int32_t row);
    // The offered pieces of the Add menu, most recently remembered first.
    const std::list<BatchJoinItem>& Available() const { return available_; }

    // Inserts a copy of item at position (-1: the end), selected.
    void InsertRow(const BatchJoinItem& item, int32_t position, bool checked);
    // A file by path (audio extensions only), at the insertion point; with
    // remember it also moves to, or joins, the head of the offered pieces.
    void AddFile(const std::string& path, bool remember);
    // Every file below the folder, hidden entries skipped.
    void AddFolder(const std::string& folder);
    // Built each time it is shown; asSubmenu: the row menu's "Add..." form.
    void BuildAddMenu(platform::Menu* menu, bool asSubmenu);
    void BuildRowMenu(platform::Menu* menu);

    // The list's row under the pointer, and which part (-1 when none).
    void OnHover(int32_t row, int32_t part, const LPoint* point);
    void OnHoverLeft();
    // A row drag: its begin, a move over row r, the drop at row r.
    void BeginRowDrag();
    void DragOverRow(int32_t r);
    void DropRowAt(int32_t r);
    // Dropped files and folders.
    void AddDropped(const std::vector<std::string>& paths);

    int32_t currentRow = -1;
    int32_t hoverPart = kJoinHoverNone;
    int32_t dragSource = -1;
    int32_t dropHighlight = -1;
    // The last tip text shown over the list ("" when hidden).
    std::string tipText;

private:
    struct Keys : LKeyHandler
    {
        bool OnKeyDown(LKey key) override;
        BatchJoinWindow* owner = nullptr;
    };
    struct Hover : LListviewMouseHoverHandler
    {
        void OnHoverExit() override { owner->OnHoverLeft(); }
        void OnHoverCell(int32_t row, int32_t column, const LPoint* point) override
        {
            owner->OnHover(row, column, point);
        }
        BatchJoinWindow* owner = nullptr;
    };
    struct Drag : LListViewDragHandler
    {
        void OnBeginDrag(int32_t) override { owner->BeginRowDrag(); }
        void OnDragMove(int32_t, int32_t x, int32_t y) override;
        void OnDropRow(int32_t, int32_t row) override { owner->DropRowAt(row); }
        BatchJoinWindow* owner = nullptr;
    };
    struct Drop : LDragDropHandler
    {
        void OnDragDrop(const LDragDropInfo& drop) override;
        BatchJoinWindow* owner = nullptr;
    };

    int32_t InsertionPoint() const;
    void InsertKinds(uint32_t kindMask);
    void InsertOffered(uint64_t id);
    void RememberAtHead(const BatchJoinItem& item);
    void MoveRow(bool up);
    void RemoveRow(int32_t row);
    void RemoveSelected();
    void Duplicate();
    void Play();
    void BrowseFiles();
    void ChooseFolder();
    void PopUpAddMenu();
    void PopUpRowMenu();
    void SetRowText(int32_t row);
    std::vector<int32_t> SelectedRows();
    void HideTip();

    BatchJoinParameters* parameters_;
    LMP3LosslessContext* sharedContext_;
    std::list<BatchJoinItem> available_;
    std::vector<BatchJoinItem> rows_; // in the list's row order
    int32_t lastHoverRow_ = -1, lastHoverPart_ = kJoinHoverNone;
    int lastPointerX_ = 0, lastPointerY_ = 0; // window pixels
    Keys keys_;
    Hover hover_;
    Drag drag_;
    Drop drop_;
    platform::View* handlersView_ = nullptr;
};

// "Batch Join Settings": output rate, channels and Auto Normalize; Apply
// writes "BatchJoin" at once.
enum : int32_t
{
    kJoinSettingsNormalizeId = 101,
    kJoinSettingsRateId = 103,
    kJoinSettingsRateLabelId = 104,
    kJoinSettingsChannelsId = 105,
    kJoinSettingsChannelsLabelId = 106,
};

class BatchJoinSettingsDialog : public LLayoutWindow
{
public:
    explicit BatchJoinSettingsDialog(BatchJoinParameters* parameters) : parameters_(parameters) {}
    BatchJoinParameters* Parameters() const { return parameters_; }
    static void BuildLayout(LWindow* window, int x, int y, bool create);
    void Create() override;
    bool OnOK() override;
    // The message of the last refusal (tests read it).
    std::string lastMessage;

private:
    BatchJoinParameters* parameters_;
};

// Runs the settings dialog (320 x 139) over owner; true on Apply.
bool RunBatchJoinSettingsDialog(platform::View* owner, BatchJoinParameters* parameters);

// A piece played as it is: the effect frame with its preview over the
// unprocessed sound, started at once, without bypass and reload.
class BatchJoinPreviewDialog : public KREffectDialog
{
public:
    BatchJoinPreviewDialog(const LSoundSource& playInput, const LSoundSource& waveformInput,
                           LSoundPlayer* player, const char* title);
    void OnReady() override;
    void MakePreviewStream(LSoundSource& out, const LSoundSource* input) override;
    void BuildControls() override;
    void ShowHelp() override;
};

// Runs the join window (560 x 560, "Batch Join", light appearance) over
// owner; true when it ended with Join.
bool RunBatchJoinWindow(platform::View* owner, BatchJoinParameters* parameters,
                        LMP3LosslessContext* sharedContext = nullptr);
