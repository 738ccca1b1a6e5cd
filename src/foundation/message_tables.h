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

// Status codes of the loaders and writers of the project's files, 0..28; their texts are
// zlErrorText's. Codes without a name of their own are not returned by any loader.
enum zlLoadStatus {
    zlLoadOk = 0,
    zlLoadCannotOpenFile = 1,
    zlLoadNoMemory = 2,
    zlLoadReadError = 3,
    zlLoadInvalidFormat = 4,
    zlLoadCompressionUnsupported = 5,
    zlLoadOnly24Bpp = 6,
    zlLoadNoDirectXObject = 7,
    zlLoadNoDirectXTexture = 8,
    zlLoadJunctionMapFormat = 9,
    zlLoadFileInvalid = 10,
    zlLoadInstalledFileRead = 11,
    zlLoadCannotCreateFile = 12,
    zlLoadLibraryRead = 13,
    zlLoadLibraryWrite = 14,
    zlLoadInitialGapRead = 15,
    zlLoadDllError = 16,
    zlLoadPathTooLong = 17,
    zlLoadMonitorMatrix = 19, // a monitor matrix file of the project could not be read
    zlLoadLibraryFailed = 20, // the glyph models or the fastening library of a project failed
    // An open or a save waited for another process that held the project (its folder's lock, a
    // journal) and the wait was given up: nothing was opened or saved; the reason names the holder.
    zlLoadWaitGivenUp = 27,
    // A save found the project file saved by another since its scene read or wrote it (or, for a
    // Save As, since the save began): nothing was written; the reason says who saved it and when.
    zlLoadChangedSince = 26,
    zlLoadJournalFailed = 28, // the action journal of a project could not be replayed
    // Codes that readers of the nets give under the numbers above, with a meaning of their own:
    // a gap folder with fewer initial-gap files than there are nets, or without the file of a
    // net; a structure or gap file row naming a node the net lacks, or a net node without
    // gravity values.
    zlLoadGapFilesTooFew = 5,
    zlLoadGapFileMissing = 6,
    zlLoadNodeNotFound = 7,
    zlLoadStatusCount = 29
};

// Calculation and arrangement error codes; their texts are zlCalcErrorText's. 0 is success.
enum zlCalcError {
    zlCalcErrorCannotOpenFile = 1,
    zlCalcErrorFileFormat = 2,
    zlCalcErrorWrongIndices = 3,
    zlCalcErrorNastranStart = 100,
    zlCalcErrorNastranPathUnset = 101,
    zlCalcErrorNastranMissing = 102,
    zlCalcErrorNastranGeneral = 103,
    zlCalcErrorNastranResults = 104,
    zlCalcErrorNastranFixedPart = 105,
    zlCalcErrorInverse = 106, // an LU pivot below the threshold
    zlCalcErrorIllConditioned = 107,
    zlCalcErrorNotPositiveDefinite = 108, // a block that is not positive definite
    zlCalcErrorFlexibilityPartial = 109,
    zlCalcErrorRename = 110,
    zlCalcErrorNoNormals = 124,
    zlCalcErrorNoJunctionArea = 125,
    zlCalcErrorNoPlaneDisplacement = 127,
    zlCalcErrorProjectReader = 129, // the project reader's code; it has no text of its own
    zlCalcErrorGapTooSmall = 130,
    zlCalcErrorTooFewPositions = 131,
    zlCalcErrorGapUnreachable = 132,
    zlCalcErrorArrangeInterrupted = 133,
    zlCalcErrorTwoPartsOnly = 153,
    zlCalcErrorFixedParts = 154,
    zlCalcErrorTooFewDefaultFasteners = 155,
    zlCalcErrorGapCloud = 156
};

// Status text of a loader code 0..28; codes that name a file get a blank and the registered
// file name appended, quoted (zlQuotedName; nothing after the blank where none is registered).
// Codes outside 0..28 give an empty text.
QString zlErrorText(int code);
// The short text of a net or fastening-map reader's status 0..7 ("OK", "Cannot open file", ...,
// "Node doesn't exist"); empty for other codes.
QString zlReaderStatusText(int status);

// Text of a calculation or arrangement error code; unknown codes give a default text.
QString zlCalcErrorText(int code);
