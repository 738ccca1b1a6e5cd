// Result codes of the script functions and their messages.
#pragma once

#include <QString>

enum zlScriptResult {
    zlSCRIPT_OK = 0,
    zlSCRIPT_BAD_ARGUMENT_COUNT = 1,
    zlSCRIPT_BAD_FIRST_ARGUMENT = 2,
    zlSCRIPT_BAD_SECOND_ARGUMENT = 3,
    zlSCRIPT_BAD_THIRD_ARGUMENT = 4,
    zlSCRIPT_BAD_FOURTH_ARGUMENT = 5,
    zlSCRIPT_BAD_FIFTH_ARGUMENT = 6,
    zlSCRIPT_NO_SCENE = 7,
    zlSCRIPT_BAD_FIXTURE = 8,
    zlSCRIPT_BAD_HOLE = 9,
    zlSCRIPT_BAD_CLAMP = 10,
    zlSCRIPT_BAD_PROBE = 11,
    zlSCRIPT_BAD_POINT = 12,
    zlSCRIPT_BAD_SET = 13,
    zlSCRIPT_CANNOT_OPEN_PROJECT = 14,
    zlSCRIPT_UNEXPECTED_TYPE = 15,
    zlSCRIPT_BAD_FIXTURE_INDEX = 16
};

// The message of a code; "Undefined error" outside 0..16.
QString zlScriptResultText(int code);
