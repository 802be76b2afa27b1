/*
 * Shows the numbered pictures of one goods item and lets the user replace them from a file or a
 * camera, or delete them. TFormShowPicture holds the picture set and the current slot, and after a
 * choice, deletion or capture it calls showSlot() to redraw from that set. TFormCapture receives
 * the same set by reference together with the slot number, so a photo stored there can be shown
 * once it closes. In the capture dialog a frame comes back through a callback, is kept as m_photo
 * and is stored only on request.
 */
#include "masterdata/forms/FormShowPicture.h"

#include "core/DataModule.h"
#include "core/Pickers.h"
#include "core/Rights.h"
#include "core/Settings.h"
#include "core/WindowRegistry.h"
#include "masterdata/ProductRules.h"
#include "platform/media/Media.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolBar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTabWidget>

namespace {

// One right covers choosing, deleting and capturing. Showing the pictures does not ask for it
// here.
const QString SlotRight = QStringLiteral("SPTZ");
// Remembers the stretch box between sessions: read when the capture dialog opens, written on each
// toggle.
const QString StretchKey = QStringLiteral("Capture_Stretch");
const QString CaptureFailedText = QStringLiteral("拍照片失败");

} // namespace

// --- TFormShowPicture -----------------------------------------------------------------------------

TFormShowPicture::TFormShowPicture(QWidget *parent, const QString &goods, const QString &department)
    : QDialog(parent), m_picture(new QLabel(QStringLiteral("无图片(例)"), this))
{
    setObjectName(QStringLiteral("FormShowPicture"));
    // Set before loading because a successful load replaces the whole set, while after a failed
    // one the goods code is still there.
    m_pictures.goods = goods;
    setWindowTitle(PictureWindowCaption(FormDM->MainConnection, goods, department));
    auto *slotRow = new QHBoxLayout;
    // Slots count from 1 but the button list from 0, so slot n is found at n - 1 throughout.
    for (int slot = 1; slot <= PictureSlotCount; ++slot) {
        auto *button = new QRadioButton(QStringLiteral("图片%1").arg(slot), this);
        button->setObjectName(QStringLiteral("rbPic%1").arg(slot));
        // clicked fires for the user only. showSlot() calls setChecked() itself, and a toggled
        // signal would make it call itself again.
        connect(button, &QRadioButton::clicked, this, [this, slot] { showSlot(slot); });
        m_slotButtons << button;
        slotRow->addWidget(button);
    }
    slotRow->addStretch();
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    // A label with a pixmap asks for at least the pixmap's size. This minimum overrides that, so
    // the window can be made smaller than the picture it shows.
    m_picture->setMinimumSize(1, 1);
    auto *btChoose = ui::ToolButton("btChoose", QStringLiteral("选择图片[&C]"), this);
    auto *btDelete = ui::ToolButton("btDelete", QStringLiteral("删除图片[&D]"), this);
    auto *btCapture = ui::ToolButton("btCapture", QStringLiteral("拍摄图片[&F]"), this);
    auto *btExit = ui::ToolButton("btExit", QStringLiteral("退出[&E]"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(slotRow);
    layout->addWidget(m_picture, 1);
    layout->addWidget(ui::ToolBarRow(this, {btChoose, btDelete, btCapture, btExit}));
    connect(btChoose, &QToolButton::clicked, this, &TFormShowPicture::choosePicture);
    connect(btDelete, &QToolButton::clicked, this, &TFormShowPicture::deletePicture);
    connect(btCapture, &QToolButton::clicked, this, &TFormShowPicture::capturePicture);
    connect(btExit, &QToolButton::clicked, this, &QDialog::reject);

    // The size must be set before the move, which uses half of it. With the main window's centre
    // at (960,540) and a size of 800x600, rect().center() is (399,299) and the window goes to
    // (561,241).
    resize(StoredPictureWindowSize());
    if (MainWindow)
        move(MainWindow->geometry().center() - rect().center());
    if (Result<GoodsPictures> loaded = LoadGoodsPictures(FormDM->MainConnection, goods))
        m_pictures = loaded.value();
    else
        ui::ShowError(this, QStringLiteral("读取数据失败！"), loaded.message());
    showSlot(1);
}

// The text colour set by markSlots() is the only record of the mark, so the blue in both methods
// must stay the same.
bool TFormShowPicture::slotMarked(int slot) const
{
    return m_slotButtons[slot - 1]->palette().color(QPalette::WindowText) == QColor(Qt::blue);
}

void TFormShowPicture::markSlots()
{
    for (int slot = 1; slot <= PictureSlotCount; ++slot) {
        QPalette colours = m_slotButtons[slot - 1]->palette();
        // An empty slot takes the dialog's own text colour, which removes the blue left by a
        // picture deleted since.
        colours.setColor(QPalette::WindowText, m_pictures.hasPicture(slot) ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
        m_slotButtons[slot - 1]->setPalette(colours);
    }
}

// The slot must lie between 1 and PictureSlotCount, as it indexes the button list. Marks are
// refreshed on each call because the picture set may have changed since the last one.
void TFormShowPicture::showSlot(int slot)
{
    markSlots();
    m_slot = slot;
    m_slotButtons[slot - 1]->setChecked(true);
    m_image = m_pictures.image(slot);
    showImage();
}

void TFormShowPicture::showImage()
{
    if (m_image.isNull()) {
        m_picture->setPixmap({});
        m_picture->setText(QStringLiteral("无图片(例)"));
        return;
    }
    // Scales from the full image in m_image, not from the pixmap on screen, so repeated resizing
    // does not blur it. The proportions are kept: a 1600x1200 picture in a 400x400 area becomes
    // 400x300, and a smaller picture is enlarged the same way.
    m_picture->setPixmap(QPixmap::fromImage(m_image.scaled(m_picture->contentsRect().size(), Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation)));
}

void TFormShowPicture::choosePicture()
{
    if (OtherRightDenied(this, SlotRight))
        return;
    const QString path = FormDM->OpenDialog1(this, QStringLiteral("选择图片"),
                                             QStringLiteral("JPG files (*.JPG *.jpg *.jpeg);;All files (*)"));
    if (path.isEmpty())
        return;
    // The slot is redrawn after a failure too, so the window shows what the picture set holds at
    // that point.
    if (const Outcome stored = StoreChosenPicture(FormDM->MainConnection, m_pictures, m_slot, path); !stored)
        ui::ShowError(this, QStringLiteral("保存图片失败！"), stored.message());
    showSlot(m_slot);
}

void TFormShowPicture::deletePicture()
{
    // An empty slot has nothing to delete, so no question is asked.
    if (OtherRightDenied(this, SlotRight) || !m_pictures.hasPicture(m_slot))
        return;
    if (!ui::AskYesNo(this, QStringLiteral("您确信要删除该图片吗?")))
        return;
    if (const Outcome deleted = DeletePicture(FormDM->MainConnection, m_pictures, m_slot); !deleted) {
        ui::ShowError(this, QStringLiteral("删除图片失败！"), deleted.message());
        return;
    }
    // Moves to the slot before the deleted one: from 3 to 2, while slot 1 stays at 1.
    showSlot(qMax(1, m_slot - 1));
}

void TFormShowPicture::capturePicture()
{
    if (OtherRightDenied(this, SlotRight))
        return;
    media::Backend *backend = media::Multimedia();
    // Two cases share this exit: no multimedia backend, which shows the backend's own error text,
    // and a backend without cameras. The capture dialog is not opened in either.
    if (!backend || backend->cameras().isEmpty()) {
        ui::ShowMsg(this, backend ? NoCameraText : media::MultimediaError(), ui::DefaultCaption, ui::IconWarning);
        return;
    }
    std::unique_ptr<TFormCapture> capture(TFormCapture::CreateForPicture(this, m_pictures, m_slot));
    capture->exec();
    // Destroys the capture dialog, and the camera it holds, before the slot is drawn again.
    capture.reset();
    showSlot(m_slot);
}

void TFormShowPicture::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // From here on a resize counts as a change made while the window was visible. The picture is
    // scaled again because the label now has its laid-out size.
    m_shown = true;
    showImage();
}

void TFormShowPicture::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The resize in the constructor and the first layout come before m_shown is set and do not
    // count. Once set, the flag stays set.
    m_resized = m_resized || m_shown;
    showImage();
}

void TFormShowPicture::done(int result)
{
    // The size is stored only if it changed after the window was shown, so just opening and
    // closing it writes nothing.
    if (m_resized)
        StorePictureWindowSize(size());
    QDialog::done(result);
}

// --- TFormCapture ---------------------------------------------------------------------------------

TFormCapture::TFormCapture(QWidget *parent, GoodsPictures &pictures, int slot)
    : QDialog(parent), m_pictures(pictures), m_slot(slot), m_tabs(new QTabWidget(this)), m_photoLabel(new QLabel(this)),
      m_stretch(new QCheckBox(QStringLiteral("照片自动缩放"), this))
{
    setObjectName(QStringLiteral("FormCapture"));
    setWindowTitle(QStringLiteral("拍照(为了确保视频与照片一致，建议点击[视频格式]按钮，将图像分辨率设为640x480)"));
    m_noCamera = new QLabel(NoCameraText, this);
    m_noCamera->setObjectName(QStringLiteral("Label_NoCamera"));
    m_noCamera->setAlignment(Qt::AlignCenter);
    auto *video = new QWidget(this);
    (new QVBoxLayout(video))->addWidget(m_noCamera, 1);
    m_photoLabel->setObjectName(QStringLiteral("Image1"));
    m_photoLabel->setAlignment(Qt::AlignCenter);
    m_tabs->addTab(video, QStringLiteral("视频"));
    m_tabs->addTab(m_photoLabel, QStringLiteral("照片"));
    m_stretch->setObjectName(QStringLiteral("cbStretch"));
    m_grab = ui::ToolButton("btCapture", QStringLiteral("拍照(&C)"), this);
    auto *btSave = ui::ToolButton("btSave", QStringLiteral("保存(&S)"), this);
    m_format = ui::ToolButton("btFormat", QStringLiteral("视频格式"), this);
    m_source = ui::ToolButton("btSource", QStringLiteral("视频来源"), this);
    auto *btExit = ui::ToolButton("btExit", QStringLiteral("退出(&E)"), this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    auto *commands = new QHBoxLayout;
    commands->addWidget(ui::ToolBarRow(this, {m_grab, btSave, m_format, m_source, btExit}), 1);
    commands->addWidget(m_stretch);
    layout->addLayout(commands);
    resize(700, 560);
    if (MainWindow)
        move(MainWindow->screen()->geometry().center() - rect().center());

    connect(m_grab, &QToolButton::clicked, this, &TFormCapture::grabFrame);
    connect(btSave, &QToolButton::clicked, this, &TFormCapture::savePhoto);
    connect(m_format, &QToolButton::clicked, this, &TFormCapture::chooseFormat);
    connect(m_source, &QToolButton::clicked, this, &TFormCapture::chooseSource);
    connect(btExit, &QToolButton::clicked, this, &QDialog::reject);
    // Set before the signal is connected, so loading the setting does not write it back. Without
    // DefaultIni the box starts unchecked and its changes are not kept.
    m_stretch->setChecked(DefaultIni && DefaultIni->readBool(QStringLiteral("Public"), StretchKey, false));
    connect(m_stretch, &QCheckBox::toggled, this, [this](bool stretched) {
        if (DefaultIni)
            DefaultIni->writeBool(QStringLiteral("Public"), StretchKey, stretched);
        showPhoto();
    });
    // Comes last because openCamera() switches the label and buttons created above. Index 0 is the
    // first camera.
    openCamera(0);
}

TFormCapture::~TFormCapture() = default;

// Each camera brings its own preview, shown in place of the "no camera" text.
void TFormCapture::openCamera(int index)
{
    // The old camera is released before the next one opens, so choosing the same device again does
    // not find it still in use. The index -1 stands for no camera; if opening fails, the previous
    // camera does not come back.
    m_camera.reset();
    m_cameraIndex = -1;
    if (media::Backend *backend = media::Multimedia()) {
        // The first callback receives each photo, the second reports a capture that failed.
        m_camera = backend->openCamera(
            index, this, [this](const QImage &photo) { takeFrame(photo); },
            [this] { ui::ShowMsg(this, CaptureFailedText, ui::DefaultCaption, ui::IconWarning); });
    }
    if (m_camera) {
        m_cameraIndex = index;
        m_noCamera->parentWidget()->layout()->addWidget(m_camera->preview());
    }
    // Saving stays enabled without a camera, since a photo taken earlier may still be waiting in
    // m_photo.
    m_noCamera->setVisible(!hasCamera());
    m_grab->setEnabled(hasCamera());
    m_format->setEnabled(hasCamera());
    m_source->setEnabled(hasCamera());
}

void TFormCapture::grabFrame()
{
    // Only starts the capture and reports one that could not start. The photo itself arrives in
    // takeFrame().
    if (!m_camera || !m_camera->capture())
        ui::ShowMsg(this, CaptureFailedText, ui::DefaultCaption, ui::IconWarning);
}

void TFormCapture::takeFrame(const QImage &frame)
{
    // Replaces the previous photo, saved or not. Tab 1 is the photo page, the second one added.
    m_photo = frame;
    showPhoto();
    m_tabs->setCurrentIndex(1);
}

void TFormCapture::showPhoto()
{
    if (m_photo.isNull())
        return;
    const QPixmap picture = QPixmap::fromImage(m_photo);
    // Stretching affects the display only. m_photo keeps the full frame, and that is what
    // savePhoto() stores.
    m_photoLabel->setPixmap(m_stretch->isChecked() ? picture.scaled(m_photoLabel->contentsRect().size(), Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation)
                                                   : picture);
}

void TFormCapture::savePhoto()
{
    if (m_photo.isNull())
        return;
    QString path;
    // A file name is asked for only when PictureStorage is 1; otherwise StorePhoto gets an empty
    // path. Cancelling the file dialog stores nothing.
    if (PictureStorage == 1) {
        path = ui::SaveFileName(this, QStringLiteral("保存照片"), PictureFolder() + PictureFileStem(m_pictures.goods) + QStringLiteral(".jpg"),
                                QStringLiteral("JPEG Image File (*.jpg)"));
        if (path.isEmpty())
            return;
        // A name typed without an extension gets one: "photo1" becomes "photo1.jpg", while
        // "photo1.jpeg" is left alone.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".jpg");
    }
    if (const Outcome stored = StorePhoto(FormDM->MainConnection, m_pictures, m_slot, m_photo, path); !stored) {
        ui::ShowError(this, QStringLiteral("保存失败！"), stored.message());
        return;
    }
    ui::ShowMsg(this, QStringLiteral("保存成功！"));
}

void TFormCapture::chooseFormat()
{
    if (!m_camera)
        return;
    // The list is read once, so the index of the chosen text fits the list the user saw.
    // Cancelling leaves the format as it is.
    const QStringList texts = m_camera->formats();
    bool chosen = false;
    const QString text = QInputDialog::getItem(this, QStringLiteral("视频格式"), QStringLiteral("图像分辨率："), texts,
                                               m_camera->format(), false, &chosen);
    if (chosen && texts.contains(text))
        m_camera->setFormat(int(texts.indexOf(text)));
}

void TFormCapture::chooseSource()
{
    media::Backend *backend = media::Multimedia();
    // Without a backend the list is empty, so contains() fails and the current camera stays open.
    const QStringList names = backend ? backend->cameras() : QStringList();
    bool chosen = false;
    // qMax preselects the first entry when no camera is open and the index is -1.
    const QString name = QInputDialog::getItem(this, QStringLiteral("视频来源"), QStringLiteral("摄像头："), names,
                                               qMax(0, m_cameraIndex), false, &chosen);
    if (chosen && names.contains(name))
        openCamera(int(names.indexOf(name)));
}

void RegisterPictureWindows()
{
    // An empty goods code opens no window and returns an empty optional. Otherwise the window runs
    // modally, is deleted afterwards, and the result is Confirmed whether or not a picture was
    // changed.
    RegisterPicker(GoodsPictureWindow, PickerKey<Confirmed, GoodsWindowQuery>::Function([](QWidget *parent, const GoodsWindowQuery &query) {
        if (query.code.isEmpty())
            return std::optional<Confirmed>();
        std::unique_ptr<TFormShowPicture> window(TFormShowPicture::CreateForGoods(parent, query.code, query.department));
        window->exec();
        return std::optional<Confirmed>(Confirmed{});
    }));
}
