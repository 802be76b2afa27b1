/*
 * Keeps numbered pictures for each goods item, either as JPEG bytes in SP_PIC or as files that
 * SP_PIC names, depending on PictureStorage. LoadGoodsPictures fills a GoodsPictures object, whose
 * hasPicture and image then answer from it and, in file mode, from the disk. Storing prepares the
 * image, places a file if needed, and replaces the table row before the object in memory is
 * updated. Files are written before their row and deleted after it, so a failure in between does
 * not leave a new row without its file. The last functions serve the picture window's caption and
 * size.
 */
#include "masterdata/PictureRules.h"

#include "core/DataModule.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/TextFormat.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QSqlQuery>

namespace {

const QString WindowSection = QStringLiteral("FormShowPicture");
constexpr int FreeNameAttempts = 1000;

bool fileStorage()
{
    // Any value other than 1 means the bytes are kept in the table.
    return PictureStorage == 1;
}

bool insidePictureFolder(const QString &path)
{
    // Canonical paths resolve links and "..", so two spellings of the folder compare equal; a
    // folder that does not exist gives an empty path and the answer false. The file's parent must
    // be the folder itself, so a file in a subfolder does not count as inside.
    const QString folder = QFileInfo(PictureFolder()).canonicalFilePath();
    return !path.isEmpty() && !folder.isEmpty() && QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath() == folder;
}

bool sameContent(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // The size is compared first, so a file of another length is not read.
    return file.size() == content.size() && file.open(QIODevice::ReadOnly) && file.readAll() == content;
}

Outcome writeFile(const QString &path, const QByteArray &content)
{
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an existing file at the path as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return {};
    return Outcome::failure(QStringLiteral("写入文件失败：") + path + QStringLiteral("，") + file.errorString());
}

// A picture file to be named in FileName; created is the file this write made in the picture
// folder, removed again when the row cannot be written.
struct PlacedFile {
    QString fileName;
    // Empty when an existing file was reused, which keeps writeFileSlot from removing a file that
    // was there before.
    QString created;
};

// The content under the name in the picture folder: the name, or "name(2)" and so on when another
// picture already has it; a file of the same content is taken as it is.
Result<PlacedFile> writeIntoPictureFolder(const QString &name, const QByteArray &content)
{
    if (!QDir().mkpath(PictureFolder()))
        return Outcome::failure(QStringLiteral("无法建立图片文件夹：") + PictureFolder());
    const QFileInfo parts(name);
    for (int attempt = 1; attempt <= FreeNameAttempts; ++attempt) {
        // For "a.b.jpg" the second attempt is "a.b(2).jpg": completeBaseName keeps everything
        // before the last dot. The number is put into the short literal alone, so percent signs in
        // the picture's name are left as they are.
        const QString candidate = attempt == 1 ? name
                                               : parts.completeBaseName() + QStringLiteral("(%1).").arg(attempt) + parts.suffix();
        const QString path = PictureFolder() + candidate;
        if (QFileInfo::exists(path)) {
            if (sameContent(path, content))
                return PlacedFile{candidate, {}};
            continue;
        }
        if (const Outcome written = writeFile(path, content); !written)
            return written;
        return PlacedFile{candidate, path};
    }
    return Outcome::failure(QStringLiteral("图片文件夹中没有可用的文件名：") + name);
}

// How a picture file at path is named: inside the picture folder by its bare name; elsewhere by its
// full path on the embedded kind, while the server kind's other workstations look names up in
// their own picture folders, so there it is copied in.
Result<PlacedFile> placePictureFile(db::Connection &connection, const QString &path)
{
    const QFileInfo file(path);
    // A file already in the folder is not copied again, and its bare name can be resolved by
    // PictureFilePath on any workstation's own folder.
    if (insidePictureFolder(path))
        return PlacedFile{file.fileName(), {}};
    if (connection.isSQLite())
        return PlacedFile{file.absoluteFilePath(), {}};
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return Outcome::failure(PictureUnreadableText);
    return writeIntoPictureFolder(file.fileName(), source.readAll());
}

Outcome writeSlot(db::Connection &connection, GoodsPictures &pictures, int slot, const QByteArray &jpeg,
                  const QString &fileName)
{
    const db::Params key{{"bm", pictures.goods}, {"xh", slot}};
    db::Params row = key;
    // Empty bytes or an empty name are stored as null, so a row in file mode has no PIC and one in
    // table mode has no FileName.
    row.insert("pic", jpeg.isEmpty() ? QVariant() : QVariant(jpeg));
    row.insert("fn", fileName.isEmpty() ? QVariant() : QVariant(fileName));
    db::Transaction transaction(connection);
    // Deleting before inserting replaces the slot whether or not it had a row. The chain stops at
    // the first failure, before the commit, so the old row is not lost without its replacement.
    const bool written = transaction.active()
                         && connection.exec(QStringLiteral("delete from SP_PIC where SPBM=:bm and XH=:xh"), key)
                         && connection.exec(QStringLiteral("insert into SP_PIC (SPBM,XH,PIC,FileName) values (:bm,:xh,:pic,:fn)"), row)
                         && transaction.commit();
    if (!written)
        return Outcome::failure(connection.lastError());
    // The object changes after the commit; a failed write leaves it showing what the table still
    // holds.
    pictures.slot(slot) = PictureSlot{true, jpeg, fileName};
    return {};
}

// Writes the slot naming the placed file; a file this write made goes again when the row fails.
Outcome writeFileSlot(db::Connection &connection, GoodsPictures &pictures, int slot, const Result<PlacedFile> &placed)
{
    if (!placed)
        return placed.outcome();
    const Outcome written = writeSlot(connection, pictures, slot, {}, placed->fileName);
    if (!written && !placed->created.isEmpty())
        QFile::remove(placed->created);
    return written;
}

QImage onWhite(const QImage &image)
{
    // JPEG has no transparency, so see-through areas are painted on white first; otherwise their
    // hidden colour would show, often as black.
    if (!image.hasAlphaChannel())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so it is no longer active on the
    // image when that is returned.
    QPainter(&opaque).drawImage(0, 0, image);
    return opaque;
}

} // namespace

QString PictureFolder()
{
    return AppDir + QStringLiteral("Picture/");
}

QString PictureFileStem(const QString &goods)
{
    QString stem = goods;
    // The percent sign must be replaced first, or the ones added for the slashes would be encoded
    // again. "A/5%" becomes "A%2F5%25", and different codes keep different stems.
    stem.replace(QLatin1Char('%'), QStringLiteral("%25"))
        .replace(QLatin1Char('/'), QStringLiteral("%2F"))
        .replace(QLatin1Char('\\'), QStringLiteral("%5C"));
    return stem;
}

QString PictureFilePath(const QString &goods, int slot, const QString &fileName)
{
    // Without a stored name the file is named after the goods and the slot: "A/1" with slot 2
    // gives "A%2F1-2.JPG". The slot is filled into the last literal before joining, because the
    // stem's "%2F" would itself look like a placeholder.
    if (fileName.isEmpty())
        return PictureFolder() + PictureFileStem(goods) + QStringLiteral("-%1.JPG").arg(slot);
    const bool bare = !fileName.contains(QLatin1Char('/')) && !fileName.contains(QLatin1Char('\\'));
    // "." and ".." contain no separator but name folders, so they give an empty path, which
    // hasPicture takes as no picture.
    if (bare)
        return fileName == QLatin1String(".") || fileName == QLatin1String("..") ? QString() : PictureFolder() + fileName;
    // A name with separators is accepted when it is an absolute path with forward slashes;
    // relative paths and backslashes give an empty path.
    return QDir::isAbsolutePath(fileName) && !fileName.contains(QLatin1Char('\\')) ? fileName : QString();
}

bool GoodsPictures::hasPicture(int n) const
{
    const PictureSlot &row = slot(n);
    if (!row.stored)
        return false;
    if (!fileStorage())
        return !row.jpeg.isEmpty();
    // In file mode the row alone is not enough: the file has to exist on this machine too.
    const QString path = PictureFilePath(goods, n, row.fileName);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QImage GoodsPictures::image(int n) const
{
    if (!hasPicture(n))
        return {};
    return fileStorage() ? QImage(PictureFilePath(goods, n, slot(n).fileName)) : QImage::fromData(slot(n).jpeg);
}

Result<GoodsPictures> LoadGoodsPictures(db::Connection &connection, const QString &goods)
{
    GoodsPictures pictures;
    pictures.goods = goods;
    const bool read = connection.forEachRow(QStringLiteral("select XH,PIC,FileName from SP_PIC where SPBM=:bm"), {{"bm", goods}},
                                            [&pictures](const db::Row &row) {
                                                const int slot = row.value(0).toInt();
                                                // Slot numbers outside 1 to PictureSlotCount are
                                                // skipped, so slot() is not asked for a place the
                                                // object does not have.
                                                if (slot >= 1 && slot <= PictureSlotCount)
                                                    pictures.slot(slot) = PictureSlot{true, row.value(1).toByteArray(),
                                                                                      row.value(2).toString()};
                                            });
    if (!read)
        return Outcome::failure(connection.lastError());
    return pictures;
}

QByteArray EncodeJpeg(const QImage &image)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    onWhite(image).save(&buffer, "JPG", PictureJpegQuality);
    return jpeg;
}

Result<PreparedPicture> PreparePictureFile(const QString &path)
{
    QImageReader reader(path);
    // The format is asked before reading, since QImageReader may no longer be able to tell it
    // afterwards.
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull())
        return Outcome::failure(PictureUnreadableText);
    // A JPEG within both limits is taken byte for byte, which avoids the loss of a second
    // compression. Any other format is encoded again, even if it is small.
    const bool withinLimits = format == "jpeg" && QFileInfo(path).size() <= PictureMaxBytes
                              && qMax(image.width(), image.height()) <= PictureMaxSide;
    if (withinLimits) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Outcome::failure(PictureUnreadableText);
        return PreparedPicture{file.readAll(), false};
    }
    // Scaling depends on the longer side alone. An image twice as wide as high ends up
    // PictureMaxSide wide and half that high, while a JPEG that is merely too many bytes keeps its
    // dimensions.
    const bool large = qMax(image.width(), image.height()) > PictureMaxSide;
    const QImage scaled = large ? image.scaled(PictureMaxSide, PictureMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                : image;
    return PreparedPicture{EncodeJpeg(scaled), true};
}

Outcome StoreChosenPicture(db::Connection &connection, GoodsPictures &pictures, int slot, const QString &path)
{
    const Result<PreparedPicture> prepared = PreparePictureFile(path);
    if (!prepared)
        return prepared.outcome();
    if (!fileStorage())
        return writeSlot(connection, pictures, slot, prepared->jpeg, {});
    // New bytes need a new file, so "photo.png" is stored as "photo.JPG" in the picture folder and
    // the chosen file stays untouched. A picture that was not encoded again can be named where it
    // lies, if placePictureFile allows it.
    if (prepared->reencoded)
        return writeFileSlot(connection, pictures, slot,
                             writeIntoPictureFolder(QFileInfo(path).completeBaseName() + QStringLiteral(".JPG"), prepared->jpeg));
    return writeFileSlot(connection, pictures, slot, placePictureFile(connection, path));
}

Outcome StorePhoto(db::Connection &connection, GoodsPictures &pictures, int slot, const QImage &photo, const QString &savePath)
{
    const QByteArray jpeg = EncodeJpeg(photo);
    if (!fileStorage())
        return writeSlot(connection, pictures, slot, jpeg, {});
    // In file mode the photo first goes to the path given by the caller, replacing a file already
    // there. That file stays even if the row cannot be written, because just a copy made in the
    // picture folder is undone.
    if (const Outcome written = writeFile(savePath, jpeg); !written)
        return written;
    return writeFileSlot(connection, pictures, slot, placePictureFile(connection, savePath));
}

Outcome DeletePicture(db::Connection &connection, GoodsPictures &pictures, int slot)
{
    // The path is worked out before the slot is cleared below, since it needs the stored file
    // name.
    const QString path = PictureFilePath(pictures.goods, slot, pictures.slot(slot).fileName);
    db::Transaction transaction(connection);
    const bool deleted = transaction.active()
                         && connection.exec(QStringLiteral("delete from SP_PIC where SPBM=:bm and XH=:xh"),
                                            {{"bm", pictures.goods}, {"xh", slot}})
                         && transaction.commit();
    if (!deleted)
        return Outcome::failure(connection.lastError());
    pictures.slot(slot) = {};
    // Runs after the commit, so the deleted row is no longer counted. The file goes when it lies
    // in the picture folder and no other row names it; a picture named by a path elsewhere on disk
    // is left alone.
    const bool ownFile = fileStorage() && insidePictureFolder(path)
                         && connection.scalar(QStringLiteral("select count(*) from SP_PIC where FileName=:fn"),
                                              {{"fn", QFileInfo(path).fileName()}}).toInt() == 0;
    if (ownFile)
        QFile::remove(path);
    return {};
}

QString PictureWindowCaption(db::Connection &connection, const QString &goods, const QString &department)
{
    const QString caption = QStringLiteral("商品图片(例)");
    // The stock is left out when no single department is given or the right is missing, and the
    // query is then not run.
    if (department.isEmpty() || department == QLatin1String("%") || OtherRightDenied(nullptr, QStringLiteral("POS_SEE_KCSL")))
        return caption;
    const double onHand = connection.scalar(QStringLiteral("select sum(KCSL) from KC_KCDTB where BMBM=:bm and SPBM=:sp"),
                                            {{"bm", department}, {"sp", goods}}).toDouble();
    // A sum over no rows is null and reads as 0. Tiny remainders of either sign also show as "无"
    // instead of a rounded zero.
    const bool none = qAbs(onHand) < db::MoneyEpsilon;
    return caption + QStringLiteral(" - 库存数量:") + (none ? QStringLiteral("无") : FormatNumber(QtyDecimals, true, onHand));
}

QSize StoredPictureWindowSize()
{
    if (!DefaultIni)
        return PictureWindowMinimum;
    // A missing width or height reads as 0, and expandedTo raises each side separately to the
    // minimum, so one stored side is kept even if the other is absent.
    return QSize(DefaultIni->readInteger(WindowSection, QStringLiteral("width"), 0),
                 DefaultIni->readInteger(WindowSection, QStringLiteral("height"), 0))
        .expandedTo(PictureWindowMinimum);
}

void StorePictureWindowSize(const QSize &size)
{
    if (!DefaultIni)
        return;
    DefaultIni->writeInteger(WindowSection, QStringLiteral("width"), size.width());
    DefaultIni->writeInteger(WindowSection, QStringLiteral("height"), size.height());
}
