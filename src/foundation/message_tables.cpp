// The two code-to-message tables.
#include "message_tables.h"
#include "shown_text.h"

namespace
{

// Indexed directly by the status code, so a text's position is its code and the order must follow
// zlLoadStatus. A code added to the enum needs its entry here and a larger zlLoadStatusCount: an
// entry left out at the end would be a null pointer.
const char* const kStatusTexts[zlLoadStatusCount] = {
    "OK",
    "Cannot open file",
    "No memory",
    "File read error. Possibly corrupted",
    "Invalid file format",
    "Compression is not supported",
    "Supported only 24 bpp bitmaps",
    "Cannot create DirectX object",
    "Cannot create DirectX texture",
    "Junction map file has a wrong format",
    "File is invalid: ",
    "Cannot read fastenig installed file",
    "Cannot create file",
    "Cannot read fastening library file",
    "Cannot write fastening library file",
    "Read error: initial gap file",
    "Error loading DLL file",
    "Too long path! Change file location to more short full path",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
    "",
};

// Decides by number, not by meaning: zlLoadGapFilesTooFew and zlLoadGapFileMissing share 5 and 6
// with codes listed here and so get the file name too, while zlLoadNodeNotFound, being 7, does
// not.
bool appendsFileName(int code)
{
    switch (code) {
    case zlLoadCannotOpenFile:
    case zlLoadReadError:
    case zlLoadInvalidFormat:
    case zlLoadCompressionUnsupported:
    case zlLoadOnly24Bpp:
    case zlLoadJunctionMapFormat:
    case zlLoadFileInvalid:
    case zlLoadInstalledFileRead:
    case zlLoadCannotCreateFile:
    case zlLoadLibraryRead:
    case zlLoadLibraryWrite:
    case zlLoadInitialGapRead:
    case zlLoadDllError:
    case zlLoadPathTooLong:
    case zlLoadMonitorMatrix:
    case zlLoadLibraryFailed:
        return true;
    default:
        return false;
    }
}

// One name for the whole process, built on the first call and handed out by reference, so the
// setter and the readers work on the same string. A later registration replaces the earlier one.
QString& registeredName()
{
    static QString name;
    return name;
}

QString& registeredReason()
{
    static QString reason;
    return reason;
}

} // namespace

void zlSetErrorFileName(const QString& fileName)
{
    registeredName() = fileName;
    // A reason belongs to one file, so the old one must not outlive its name. Callers therefore
    // register the name first and the reason second; the other way round the reason is lost.
    registeredReason().clear();
}

QString zlErrorFileName()
{
    return registeredName();
}

void zlSetErrorReason(const QString& reason)
{
    registeredReason() = reason;
}

QString zlErrorReason()
{
    return registeredReason();
}

QString zlErrorText(int code)
{
    // Guards the table access below: -1 and 29 both give an empty text, 28 is the last valid
    // index.
    if (code < 0 || code >= zlLoadStatusCount)
        return QString();
    // The registered reason is not part of this text; whoever shows the message gets it from
    // zlErrorReason. The name is the one registered at the time of this call, so the text should
    // be built before another file is registered.
    QString text = QString::fromLatin1(kStatusTexts[code]);
    // The name comes from a project's files: a line end or an escape in it is shown as data, so that
    // it can neither add a line of its own to the box nor reach a terminal as a command.
    if (appendsFileName(code))
        text += " " + (registeredName().isEmpty() ? QString() : zlQuotedName(registeredName()));
    return text;
}

QString zlCalcErrorText(int code)
{
    // These codes are sparse (1 to 3, then from 100 up with gaps), so they are matched one by one
    // and not used as an index. Unlike zlErrorText, nothing is appended to a text here, even where
    // it ends in a blank.
    switch (code) {
    case zlCalcErrorCannotOpenFile:
        return "Cannot open file";
    case zlCalcErrorFileFormat:
        return "File format error";
    case zlCalcErrorWrongIndices:
        return "File format: wrong indices";
    case zlCalcErrorNastranStart:
        return "Nastran couldn't be started ";
    case zlCalcErrorNastranPathUnset:
        return "Path to Nastran file isn't set";
    case zlCalcErrorNastranMissing:
        return "nastran.exe is not present in filename ";
    case zlCalcErrorNastranGeneral:
        return "Nastran returns general error";
    case zlCalcErrorNastranResults:
        return "Cannot  read Nastran results";
    case zlCalcErrorNastranFixedPart:
        return "Nastran error with fixed part";
    case zlCalcErrorInverse:
        return "Inverse matrix error ";
    case zlCalcErrorIllConditioned:
        return "Model has ill-conditioned matrix";
    case zlCalcErrorNotPositiveDefinite:
        return "Flexibility matrix not positive defined";
    case zlCalcErrorFlexibilityPartial:
        return "Flexibility matrix partly calculated";
    case zlCalcErrorRename:
        return "Cannot  rename file";
    case zlCalcErrorNoNormals:
        return "Cannot  find normals for calcNet";
    case zlCalcErrorNoJunctionArea:
        return "Junction area is not found";
    case zlCalcErrorNoPlaneDisplacement:
        return "Cannot  find displacement for plane";
    case zlCalcErrorGapTooSmall:
        return "Current gap is less then required";
    case zlCalcErrorTooFewPositions:
        return "Too less empty free positions with apropriate size";
    case zlCalcErrorGapUnreachable:
        return "Required gap is unreachable with provided parameters";
    case zlCalcErrorArrangeInterrupted:
        return "Auto arrange is interrupted by user";
    case zlCalcErrorTwoPartsOnly:
        return "The method works only for 2 parts";
    case zlCalcErrorFixedParts:
        return "Does not work with fixed parts";
    case zlCalcErrorTooFewDefaultFasteners:
        return "Not enough defaut fasteners";
    case zlCalcErrorGapCloud:
        return "Error with cloud of gaps: check folder and files";
    // Reached by 0 as well, the success value, so a caller must rule out success before asking for
    // a text; zlCalcErrorProjectReader (129) also ends here.
    default:
        return "Error message is not implemented yet";
    }
}

QString zlReaderStatusText(int status)
{
    // A numbering apart from that of kStatusTexts: 3 is "Format error" here but a read error
    // there, and 5 is too few files here but compression there. A status must go to the function
    // that matches its source.
    static const char* const texts[] = {"OK",
                                        "Cannot open file",
                                        "No memory",
                                        "Format error",
                                        "Corrupted file",
                                        "Number of files is not enough",
                                        "File doesn't exist",
                                        "Node doesn't exist"};
    // The bound is the last index of the eight texts above and must grow with them.
    if (status < 0 || status > 7)
        return QString();
    return QString::fromLatin1(texts[status]);
}
