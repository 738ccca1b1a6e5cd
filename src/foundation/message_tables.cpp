// The two code-to-message tables.
#include "message_tables.h"

namespace
{

const char* const kStatusTexts[29] = {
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

bool appendsFileName(int code)
{
    switch (code) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20:
        return true;
    default:
        return false;
    }
}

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
    if (code < 0 || code > 28)
        return QString();
    QString text = QString::fromLatin1(kStatusTexts[code]);
    if (appendsFileName(code))
        text += " " + registeredName();
    return text;
}

QString zlCalcErrorText(int code)
{
    switch (code) {
    case 1:
        return "Cannot open file";
    case 2:
        return "File format error";
    case 3:
        return "File format: wrong indices";
    case 100:
        return "Nastran couldn't be started ";
    case 101:
        return "Path to Nastran file isn't set";
    case 102:
        return "nastran.exe is not present in filename ";
    case 103:
        return "Nastran returns general error";
    case 104:
        return "Cannot  read Nastran results";
    case 105:
        return "Nastran error with fixed part";
    case 106:
        return "Inverse matrix error ";
    case 107:
        return "Model has ill-conditioned matrix";
    case 108:
        return "Flexibility matrix not positive defined";
    case 109:
        return "Flexibility matrix partly calculated";
    case 110:
        return "Cannot  rename file";
    case 124:
        return "Cannot  find normals for calcNet";
    case 125:
        return "Junction area is not found";
    case 127:
        return "Cannot  find displacement for plane";
    case 130:
        return "Current gap is less then required";
    case 131:
        return "Too less empty free positions with apropriate size";
    case 132:
        return "Required gap is unreachable with provided parameters";
    case 133:
        return "Auto arrange is interrupted by user";
    case 153:
        return "The method works only for 2 parts";
    case 154:
        return "Does not work with fixed parts";
    case 155:
        return "Not enough defaut fasteners";
    case 156:
        return "Error with cloud of gaps: check folder and files";
    default:
        return "Error message is not implemented yet";
    }
}
