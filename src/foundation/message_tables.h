// Texts of the status codes of loaders and of the calculation and arrangement error codes.
#pragma once

#include <QString>

// Makes the name appended to the status texts that name a file.
void zlSetErrorFileName(const QString& fileName);
QString zlErrorFileName();
// Why the registered file failed, in words, when the status text alone does not say it; empty
// otherwise. Registering a file name clears it.
void zlSetErrorReason(const QString& reason);
QString zlErrorReason();

// Status text of a loader code 0..28; codes that name a file get a blank and the registered
// file name appended. Codes outside 0..28 give an empty text.
QString zlErrorText(int code);

// Text of a calculation or arrangement error code; unknown codes give a default text.
QString zlCalcErrorText(int code);
