#pragma once

// The two-list Batch Join dialog: the available pieces on the left (open
// files, regions and added files), the pieces to join on the right in
// joining order, reordered by dragging. Output format and normalisation come
// from the stored "BatchJoin" settings.

#include "batch/join_task.h"
#include "toolkit/controls/list_view.h"
#include "toolkit/window/base/window.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

enum : int32_t
{
    kJoinDialogAudioLabelId = 102,
    kJoinDialogAudioListId = 103,
    kJoinDialogAddMenuId = 104,
    kJoinDialogAddId = 106,
    kJoinDialogAddAllId = 107,
    kJoinDialogJoinLabelId = 108,
    kJoinDialogJoinListId = 109,
    kJoinDialogSilenceOnId = 111,
    kJoinDialogSilenceId = 112,
    kJoinDialogRemoveMenuId = 114,

    kJoinDialogAudioDoubleClick = 1001,
    kJoinDialogJoinDoubleClick = 1002,
    kJoinDialogAudioSelection = 1003,
    kJoinDialogJoinSelection = 1004,
    kJoinDialogAddFiles = 1005,
    kJoinDialogAddFolder = 1006,
    kJoinDialogRemove = 1007,
    kJoinDialogRemoveAll = 1008,
};

class BatchJoinDialog : public LLayoutWindow
{
public:
    explicit BatchJoinDialog(BatchJoinParameters* parameters);
    ~BatchJoinDialog() override;

    static void BuildLayout(LWindow* window, int x, int y, bool create);

    void Create() override;
    void OnDestroy() override;
    bool OnOK() override;
    void UpdateControls() override;
    void OnCommand(int command, int extra) override;
    void ShowHelp() override;

    const std::list<BatchJoinItem>& Available() const { return available_; }

    // Copies of the selected left rows to the end of the right list.
    void AddSelected();
    // Deletes the selected right rows and their items.
    void RemoveSelected();
    // A file by path (audio extensions only) to the left list, selected.
    void AddFile(const std::string& path);
    // Every file below the folder ("." and ".." skipped only).
    void AddFolder(const std::string& folder);
    // A row drag of the right list: its begin and the drop at row r.
    void BeginRowDrag(int32_t list);
    void DragOverRow(int32_t r);
    void DropRowAt(int32_t r);

    int32_t dragSource = -1;

private:
    struct Drag : LListViewDragHandler
    {
        void OnBeginDrag(int32_t list) override { owner->BeginRowDrag(list); }
        void OnDragMove(int32_t, int32_t x, int32_t y) override;
        void OnDropRow(int32_t, int32_t row) override { owner->DropRowAt(row); }
        BatchJoinDialog* owner = nullptr;
    };

    void AppendToJoinList(const BatchJoinItem& item);
    void FillJoinList();
    std::vector<int32_t> SelectedRows(int32_t list);
    void PopUpMenu(int32_t button, const std::vector<std::pair<int32_t, const char*>>& items,
                   const std::vector<bool>& enabled);
    void BrowseFiles();
    void ChooseFolder();

    BatchJoinParameters* parameters_;
    std::list<BatchJoinItem> available_;
    int32_t highlight_ = -1;
    Drag drag_;
};

// Runs the dialog (960 x 592, "Batch Join") over owner; true when it ended
// with Join.
bool RunBatchJoinDialog(platform::View* owner, BatchJoinParameters* parameters);

// The text a row shows for an item: the part after the last '/' or '\'.
std::string JoinRowText(const BatchJoinItem& item);
