#pragma once

// "Create ringtone...": a three-page wizard that asks for the phone kind
// (and that format's encoder settings), then for the delivery (e-mail the
// MP3, set it on an iPhone, or save it to a folder), then makes the file in
// a private folder of the caches folder and delivers it. For an iPhone with
// "Set ringtone on iPhone" a second one-page wizard shows the steps.

#include "audio/storage/cut_list.h"
#include "toolkit/window/dialogs/dialog.h"
#include "toolkit/window/dialogs/wizard.h"

#include <cstdint>
#include <string>

class LWindow;
template <class Output> class LSoundPlayerTemplate;
class LSoundPlayerLLCA;
using LSoundPlayer = LSoundPlayerTemplate<LSoundPlayerLLCA>;

enum : int32_t
{
    kRingtonePhoneIphoneId = 62600,
    kRingtonePhoneAndroidId = 62601,
    kRingtonePhoneOtherId = 62602,

    kRingtoneActionFirstId = 63600, // e-mail, or set on the iPhone
    kRingtoneActionSaveId = 63601,

    kRingtoneStatus0Id = 65600,
    kRingtoneStatus1Id = 65601,
    kRingtoneStatus2Id = 65602,
    kRingtoneProgressId = 65603,

    kIphoneInstalledMarkerId = 64601,
    kIphoneInstallLinkId = 64602,
    kIphoneLaunchedMarkerId = 64604,
    kIphoneLaunchLinkId = 64605,
    kIphoneFolderLinkId = 64614,
    kIphoneSeparatorId = 64621,
    kIphoneVideoLinkId = 64622,
    // The notice that the application was activated again.
    kIphoneActivatedCommand = 1101,
};

enum : uint32_t
{
    kRingtoneIphone = 0,
    kRingtoneAndroid = 1,
    kRingtoneOtherPhone = 2,

    kRingtoneEmail = 0,
    kRingtoneSetOnIphone = 1,
    kRingtoneSaveToFolder = 2,
};

inline constexpr const char* kRingtoneWizardTitle = "Create ringtone...";
inline constexpr const char* kRingtoneHelpTopic = "createringtone";
inline constexpr const char* kRingtoneFolderPrompt = "Locate Output Folder";
inline constexpr const char* kRingtoneNoSpaceMessage =
    "Cannot save the file \"%s\" because there is not enough free disk space. Please try saving the file to "
    "a "
    "different location or making more space by removing unwanted files then try again.";
inline constexpr const char* kRingtoneMoveFailedMessage = "Failed to save ringtone";
inline constexpr const char* kRingtoneEncodeFailedMessage =
    "Failed to create file. Please check encoder settings";
inline constexpr const char* kRingtoneSendFailedMessage = "Failed to send file. Please check email settings";

// What the e-mail step collected: the fields the ringtone e-mail dialog
// accepted (the footer already appended to the body by the export).
struct RingtoneEmail
{
    std::string to, subject, body, footer;
};

// Everything the pages share, owned by the command for the wizards' time.
struct RingtoneWizardState
{
    const LCutListAudio* sound = nullptr;
    uint32_t phoneKind = kRingtoneIphone;
    uint32_t action = kRingtoneEmail;
    LWindow* owner = nullptr;
    std::string title;          // the document's file name, '@' and ':' replaced
    std::string ringtoneFolder; // the private folder that holds the created file
    RingtoneEmail email;
    bool created = false;
    uint32_t result = 2; // 0 done, 1 cancelled, 2 failed
    // Not in the pages' record: the file made (its final path) and where it went.
    std::string filePath;
    std::string deliveredTo;
    LSoundPlayer* player = nullptr; // the MP3 options' preview
};

// The document's file name with every '@' made '-' and every ':' made '_'.
std::string RingtoneTitle(const char* fileName);
// The name without its extension (a leading dot stays).
std::string RingtoneFileTitle(const std::string& title);

// The folder settings of a phone kind and their defaults.
const char* RingtoneFolderKey(uint32_t phoneKind);
std::string DefaultRingtoneFolder(uint32_t phoneKind);

class RingtonePhonePage : public LWizardPage
{
public:
    explicit RingtonePhonePage(RingtoneWizardState* state) : state(state) {}
    void Create() override;
    bool OnOK() override;
    void ShowHelp() override;

    RingtoneWizardState* state;
};

class RingtoneActionPage : public LWizardPage
{
public:
    explicit RingtoneActionPage(RingtoneWizardState* state) : state(state) {}
    void Create() override;
    void OnPageShown() override;
    bool OnOK() override;
    void ShowHelp() override;

    RingtoneWizardState* state;
};

class RingtoneExportPage : public LWizardProgressPage
{
public:
    explicit RingtoneExportPage(RingtoneWizardState* state);
    void ShowHelp() override;
    void RunTask() override;
    // The export itself: 0 done, 1 cancelled, 2 failed; the failure record
    // written. The wizard's buttons are not touched.
    uint32_t Export();

    RingtoneWizardState* state;
    // Runs that ended (whatever their result), for whoever waits on them.
    uint32_t finishedRuns = 0;

private:
    uint32_t Deliver();
    uint32_t MoveToFolder();
};

class RingtoneWizard : public LWizard
{
public:
    explicit RingtoneWizard(RingtoneWizardState* state);
    ~RingtoneWizard() override;

    RingtoneWizardState* state;
    RingtonePhonePage phonePage;
    RingtoneActionPage actionPage;
    RingtoneExportPage exportPage;
};

class RingtoneIphonePage : public LWizardPage
{
public:
    explicit RingtoneIphonePage(RingtoneWizardState* state) : state(state) {}
    void Create() override;
    void OnCommand(int command, int extraDetail) override;
    void ShowHelp() override;
    void CheckITunes();

    RingtoneWizardState* state;
    std::string application; // the music library program found, if any
    bool launched = false;
};

class RingtoneIphoneWizard : public LWizard
{
public:
    explicit RingtoneIphoneWizard(RingtoneWizardState* state);
    ~RingtoneIphoneWizard() override;

    RingtoneIphonePage page;
};

// The page records (sizes in points, controls at their places).
LDialogGenData RingtonePhonePageRecord();
LDialogGenData RingtoneActionPageRecord();
LDialogGenData RingtoneExportPageRecord();
LDialogGenData RingtoneIphonePageRecord();

// Both wizards over the owner: the first, then for an iPhone ringtone set
// on the phone the second. True when a ringtone was made and delivered.
bool RunRingtoneWizards(platform::View* ownerView, RingtoneWizardState* state);
