#pragma once

// Saving the frequency graph as a PNG picture: the options dialog (caption,
// grid lines, time stamp), the drawing of the panel into an image with the
// options applied, and the save.

#include "editor/commands/dialogs/small_param_dialogs.h"

#include <cstdint>
#include <string>

class FftPanel;

constexpr int32_t kFftTimeStampId = 103;
inline constexpr const char* kFftExportSection = "ExportFFTGraph";
inline constexpr const char* kFftCaption = "Klangor Audio Editor";

// "Export the FFT to a graph": boxes 101-103 from "ExportFFTGraph" (on unless
// stored as "0"); 103 only for a panel with a time label that is no video
// frame. "Save" stores the boxes and exports.
class ExportFftGraphDlg : public KRSmallParamDialog
{
public:
    explicit ExportFftGraphDlg(FftPanel* panel) : panel_(panel) { helpTopic = "frequencyanalysis"; }
    void Create() override;
    bool OnOK() override;
    // Whether the panel offers the time stamp.
    bool OffersTimeStamp() const;

    std::string defaultFileName;

private:
    // Boxes 101 up to 100 + boxes in the table layout.
    void LayOut(int boxes);
    FftPanel* panel_;
};

// Runs the dialog modally over the owner (560 x 145); true when it saved.
bool RunExportFftGraphDialog(platform::View* owner, FftPanel* panel);

// The whole export after the dialog: the image, the save panel at
// "Settings"/"FFTSaveFolder" (the Documents folder at first), the PNG. True
// when a file was written.
bool ExportFftGraphImage(FftPanel* panel, const std::string& defaultFileName, bool watermark, bool gridLines,
                         bool timeStamp);
