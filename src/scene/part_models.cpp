// The part models of an open project (STL meshes, coloured and textured, and the model box)
// and the line tubes read from the parts' ".lef" files.
#include "foundation/binary_stream.h"
#include "foundation/host.h"
#include "foundation/log.h"
#include "foundation/message_tables.h"
#include "foundation/project_folder.h"
#include "foundation/reading/input_files.h"
#include "foundation/shown_text.h"
#include "scene/net_scene.h"
#include "view3d/gl_shapes.h"
#include "view3d/gl_stl.h"

#include <QBuffer>
#include <QFile>

#include <vector>

namespace
{

void extendBox(float minimum[3], float maximum[3], const zlV3d& p)
{
    const float c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
        if (c[k] < minimum[k])
            minimum[k] = c[k];
        if (c[k] > maximum[k])
            maximum[k] = c[k];
    }
}

// Why a part model did not load, when its file says it: it cannot be opened as an input, or it is
// larger than a model may be; empty otherwise (its content is at fault).
QString partModelFailure(const zlInputTarget& model)
{
    QFile file;
    QString why;
    if (!zlOpenInputFile(file, model, QIODevice::ReadOnly, &why))
        return why;
    constexpr qint64 kLargestModel = 0x7fffffff - 8;
    if (file.size() > kLargestModel)
        return QStringLiteral("it is larger than %1 bytes").arg(kLargestModel);
    return QString();
}

} // namespace

int zlNetScene::loadPartModels()
{
    zlHost* host = zlCurrentHost();
    zlProgressScope progress;
    for (int k = 0; k < 3; ++k) {
        modelBoxMin[k] = 3.4e38f;
        modelBoxMax[k] = -3.4e38f;
    }
    const int count = project.partCount;
    for (int j = 0; j < count; ++j) {
        progress.set(255 * j / count);
        auto* model = new zlGlStl();
        partModels[j] = model;
        const uint32_t argb = partColors[j];
        const uint8_t red = static_cast<uint8_t>((argb >> 16) & 0xff);
        const uint8_t green = static_cast<uint8_t>((argb >> 8) & 0xff);
        const uint8_t blue = static_cast<uint8_t>(argb & 0xff);
        bool loaded = false;
        {
            std::vector<uint8_t> texels(512u * 512u * 4u);
            for (size_t t = 0; t < texels.size(); t += 4) {
                texels[t] = red;
                texels[t + 1] = green;
                texels[t + 2] = blue;
                texels[t + 3] = 255;
            }
            loaded =
                model->load(targetOf(project.partPaths[j])) && model->texture.setRgbaBuffer(texels.data());
        }
        if (!loaded) {
            // The reader's words where its content is at fault.
            const QString why = partModelFailure(targetOf(project.partPaths[j]));
            zlSetErrorFileName(project.partPaths[j]);
            zlSetErrorReason(why.isEmpty() ? model->why : why);
            return zlLoadCannotOpenFile;
        }
        model->buildPickData();
        const QColor colour(red, green, blue, 255);
        model->setColor(colour);
        model->setVertexColor(colour);
        // The junction mesh starts in the part colour until a texture colours it.
        model->setSecondaryColor(colour);
        model->setSpecularColor(QColor(127, 127, 127, 255));
        model->cullMode = 0;
        zlBox3f box;
        model->boundingBox(box);
        if (!box.isEmpty()) {
            extendBox(modelBoxMin, modelBoxMax, box.minimum);
            extendBox(modelBoxMin, modelBoxMax, box.maximum);
        }
        partVisible[j] = true;
    }

    const int status = readFasteningMap(project.fasteningMapFile, project.partCount, project.subAreaCount);
    // A map that cannot be read fails the open with its name and reason, told once by the caller.
    if (status == zlLoadCannotOpenFile)
        return status;
    if (status != 0) {
        // The reader's words (the line and the field at fault) go with the name.
        const QString why = zlErrorFileName() == project.fasteningMapFile ? zlErrorReason() : QString();
        zlSetErrorFileName(project.fasteningMapFile);
        zlSetErrorReason(why);
        host->message(zlMESSAGE_WARNING, zlReaderStatusText(status),
                      zlErrorText(zlLoadJunctionMapFormat) +
                          (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
        return zlLoadJunctionMapFormat;
    }
    return 0;
}

int zlNetScene::loadPartLines(int slot)
{
    if (slot < 0 || slot >= project.partCount)
        return 0;
    const QString modelPath = project.partPaths[slot];
    // A model path without ".stl" names no line file; reading the model itself as lines
    // would draw its bytes.
    if (!modelPath.contains(QLatin1String(".stl"))) {
        zlProgramLog().writeLine(QStringLiteral("No line file for the part model ") +
                                 zlQuotedName(modelPath));
        return 0;
    }
    QString path = modelPath;
    path.replace(QLatin1String(".stl"), QLatin1String(".lef"));
    // Read bounded, as every input: a missing file adds no tubes, one that cannot be read is logged.
    // A file that is cut inside a record, or holds a value that is not finite, is refused whole.
    QByteArray bytes;
    QString why;
    const bool read = zlReadInputFile(targetOf(path), bytes, &why);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    zlBinaryReader in(buffer, path);
    std::vector<float> ends(static_cast<size_t>(bytes.size() / 4));
    bool whole = read;
    if (whole && bytes.size() % 24 != 0)
        whole = in.refuse(
            QStringLiteral("it ends inside a record: %1 bytes are no whole number of records of 24 bytes")
                .arg(bytes.size()));
    whole = whole && in.getFloats("line end", ends.data(), static_cast<int>(ends.size()));
    if (!whole) {
        struct stat standing = {};
        if (zlStatFile(targetOf(path), standing)) {
            if (read)
                in.registered(0);
            else {
                zlSetErrorFileName(path);
                zlSetErrorReason(why);
            }
            zlProgramLog().writeLine(QStringLiteral("The line file ") + zlQuotedName(path) +
                                     QStringLiteral(" is not read: ") + zlErrorReason());
            // Named with its reason in the open's box of the inputs not read.
            noteInputNotRead(path);
        }
        return 0;
    }
    const int records = bytes.size() / 24;
    for (int r = 0; r < records; ++r) {
        const float* p = ends.data() + 6 * r;
        const zlV3d a(p[0], p[1], p[2]);
        const zlV3d b(p[3], p[4], p[5]);
        auto* tube = new zlGlGeoLine();
        const float radius = 10.0f * gridScale;
        tube->start = a;
        tube->end = b;
        tube->blue = 1;
        tube->line.length = (b - a).length();
        tube->line.segments = 8;
        tube->line.startRadius = radius;
        tube->line.endRadius = radius;
        tube->line.allocate(zlGlGeoSize(16, 16));
        tube->line.build(a, b, radius, radius);
        tube->line.setVertexColor(QColor(0, 0, 255, 255));
        tube->line.setColor(QColor(0, 0, 255, 255));
        tube->setLineColor(gridColor);
        partLines.push_back(zlPartLine{tube, slot});
        extendBox(modelBoxMin, modelBoxMax, a);
        extendBox(modelBoxMin, modelBoxMax, b);
    }
    return 0;
}
