#pragma once

// The scheduled survey launch: a per-user systemd timer and its service that
// start this program with "-scheduled_launch" and "-surveysched" at a chosen
// moment. Both unit files are written by this program (0644, in a 0700
// folder) and loaded and removed through systemctl by argument vector.
// Without a user systemd the feature is off: nothing is written or run.

#include <cstdint>
#include <string>

struct SurveySchedule
{
    uint8_t daily = 0;        // every day at the time
    uint8_t weekly = 0;       // with daily 0: the weekdays of the mask
    uint32_t weekdayMask = 0; // bit i: weekday i, 0 = Sunday
    // Both flags 0: once, on the month and day of the time.
};

// "com.orvosoftware.klangor.schedule.LikeSurvey".
std::string SurveyAgentLabel();
// $XDG_CONFIG_HOME/systemd/user (else ~/.config/systemd/user); empty
// without a home folder.
std::string SurveyAgentFolder();

// The unit texts for a moment (local time, seconds dropped).
std::string MakeSurveyTimerUnit(const SurveySchedule& schedule, int64_t moment);
std::string MakeSurveyServiceUnit(const char* executable);

// Writes both units for the moment and enables the timer.
void ScheduleSurveyLaunch(const SurveySchedule& schedule, const char* executable, const int64_t* moment);
// Disables the timer when it is active, then deletes both files whether or
// not it was.
void RemoveSurveySchedule();

// Whether a user systemd runs (its private socket in XDG_RUNTIME_DIR).
// Tests answer their own (null: the real probe).
bool IsUserSystemdAvailable();
void SetUserSystemdProbe(bool (*probe)());
