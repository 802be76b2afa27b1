#pragma once
// Goods pictures (SP_PIC): five slots per goods item, kept as JPEG data in PIC (PictureStorage 0)
// or as files named by FileName in the program's "Picture/" folder (PictureStorage 1). Only a
// slot that gets a picture has a row; every write is one transaction.
#include "platform/Outcome.h"
#include "platform/db/Connection.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <array>

inline constexpr int PictureSlotCount = 5;
// Chosen files above these limits, or not JPEG, are stored re-encoded.
inline constexpr qint64 PictureMaxBytes = 2 * 1024 * 1024;
inline constexpr int PictureMaxSide = 1600;
inline constexpr int PictureJpegQuality = 75;
inline const QString PictureUnreadableText = QStringLiteral("图片文件无法读取！");

// The program folder's "Picture/" folder, with a trailing separator.
QString PictureFolder();
// The file name made from a goods code: the code with "/", "\" and "%" percent-encoded, so that
// no code leads out of the picture folder.
QString PictureFileStem(const QString &goods);
// Where a row's picture file is: FileName when given (a bare name inside the picture folder, an
// absolute path as it stands, any other path nowhere: empty), otherwise "<code>-<slot>.JPG" in the
// picture folder.
QString PictureFilePath(const QString &goods, int slot, const QString &fileName);

struct PictureSlot {
    bool stored = false; // the slot has a row
    QByteArray jpeg;     // PIC
    QString fileName;    // FileName
};

struct GoodsPictures {
    QString goods;
    std::array<PictureSlot, PictureSlotCount> entries; // slot n at index n - 1

    PictureSlot &slot(int n) { return entries[size_t(n - 1)]; }
    const PictureSlot &slot(int n) const { return entries[size_t(n - 1)]; }
    // The slot holds a picture under the current storage: PIC not empty, or its file exists.
    bool hasPicture(int n) const;
    // The slot's picture; a null image when it has none or it cannot be read.
    QImage image(int n) const;
};

Result<GoodsPictures> LoadGoodsPictures(db::Connection &connection, const QString &goods);

// The image as JPEG data of quality 75.
QByteArray EncodeJpeg(const QImage &image);
// A chosen file's JPEG data: the file as it is when it is a JPEG within the limits, otherwise the
// image re-encoded, scaled down to 1600 pixels on its long side; "图片文件无法读取！" when it is
// not an image.
struct PreparedPicture {
    QByteArray jpeg;
    bool reencoded = false;
};
Result<PreparedPicture> PreparePictureFile(const QString &path);

// Stores the chosen file in the slot. Database storage keeps its JPEG data. File storage keeps
// its path (a bare name inside the picture folder); a re-encoded picture, and on the server kind
// any file from elsewhere, is first written into the picture folder under its own name (or a free
// variant of it, never over another picture).
Outcome StoreChosenPicture(db::Connection &connection, GoodsPictures &pictures, int slot, const QString &path);
// Stores a camera photo in the slot: as PIC, or (file storage) written to the file chosen for it.
Outcome StorePhoto(db::Connection &connection, GoodsPictures &pictures, int slot, const QImage &photo,
                   const QString &savePath = {});
// Deletes the slot's row; with file storage its file too, when it lies in the picture folder and
// no other row names it. A file elsewhere is the operator's own and stays.
Outcome DeletePicture(db::Connection &connection, GoodsPictures &pictures, int slot);

// "商品图片(例)", with " - 库存数量:" and the department's on-hand total ("无" for 0) when a
// department is given and the operator holds "POS_SEE_KCSL".
QString PictureWindowCaption(db::Connection &connection, const QString &goods, const QString &department);

// The picture window's size of "Default.ini" FormShowPicture, at least 512 × 391.
inline const QSize PictureWindowMinimum{512, 391};
QSize StoredPictureWindowSize();
void StorePictureWindowSize(const QSize &size);
