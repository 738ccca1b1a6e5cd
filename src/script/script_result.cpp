// Messages of the script functions' result codes.
#include "script/script_result.h"

#include <QStringList>

// Turns a script function's numeric result into its message by using the code as an index into a
// fixed table, with one fallback text for codes outside it.
QString zlScriptResultText(int code)
{
    // The order has to follow zlScriptResult, since the position is the code: 14,
    // zlSCRIPT_CANNOT_OPEN_PROJECT, picks "Unable to open project file". A new code needs its text
    // at the same position.
    static const QStringList texts = {"OK",
                                      "Command arguments count is invalid",
                                      "First argument has invalid type",
                                      "Second argument has invalid type",
                                      "Third argument has invalid type",
                                      "Fourth argument has invalid type",
                                      "Fifth argument has invalid type",
                                      "Destination scene for term is invalid(nullptr)",
                                      "Fixture description is invalid",
                                      "Hole description is invalid",
                                      "Clamp description is invalid",
                                      "Probe description is invalid",
                                      "Point description is invalid",
                                      "Set description is invalid",
                                      "Unable to open project file",
                                      "Unexpected term type",
                                      "Fixture index is invalid"};
    // QStringList::at needs a valid index, so -1 and 17 are turned away here.
    if (code < 0 || code >= texts.size())
        return QStringLiteral("Undefined error");
    return texts.at(code);
}
