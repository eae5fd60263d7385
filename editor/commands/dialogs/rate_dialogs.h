#pragma once

// "Convert Sample Rate": the target rate of a conversion typed or chosen
// from the common rates, checked as the New File dialog checks its rate.

#include "editor/commands/dialogs/small_param_dialogs.h"

#include <cstdint>

constexpr int32_t kRateComboId = 102;
constexpr int32_t kRateLabelId = 103;

// The rate in the text t of the combo box id: a rate outside 6000..192000
// gets a bubble tip there and is refused; a text that is not exactly one of
// the common rates needs "Proceed". The rate read is left in rate either way.
bool CheckSampleRateText(KRSmallParamDialog* dialog, int32_t id, const char* text, int32_t* rate);

class ConvertSampleRateDlg : public KRSmallParamDialog
{
public:
    explicit ConvertSampleRateDlg(int32_t* rate) : rate_(rate) { helpTopic = "convert"; }
    void Create() override;
    bool OnOK() override;

private:
    int32_t* rate_;
};

bool RunSampleRateDialog(platform::View* owner, int32_t* rate);
