#pragma once
// "商品图片(例)" (TFormShowPicture): the five picture slots of one goods item, choosing, deleting
// and taking pictures; "拍照" (TFormCapture): the webcam preview and one photo for the slot.
#include "masterdata/PictureRules.h"

#include <QDialog>
#include <memory>

namespace media {
class Camera;
}

class QCheckBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QToolButton;

class TFormShowPicture : public QDialog {
    Q_OBJECT
public:
    TFormShowPicture(QWidget *parent, const QString &goods, const QString &department);
    static TFormShowPicture *CreateForGoods(QWidget *owner, const QString &goods, const QString &department)
    {
        return new TFormShowPicture(owner, goods, department);
    }

    const GoodsPictures &pictures() const { return m_pictures; }
    int currentSlot() const { return m_slot; }
    bool slotMarked(int slot) const;
    bool showsPicture() const { return !m_image.isNull(); }

    void showSlot(int slot);
    void choosePicture();  // 选择图片[&C]
    void deletePicture();  // 删除图片[&D]
    void capturePicture(); // 拍摄图片[&F]
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void markSlots();
    void showImage();

    GoodsPictures m_pictures;
    int m_slot = 1;
    QImage m_image;
    bool m_resized = false;
    bool m_shown = false;
    QList<QRadioButton *> m_slotButtons;
    QLabel *m_picture;
};

class TFormCapture : public QDialog {
    Q_OBJECT
public:
    // The capture for the slot of the picture window's pictures; the first camera opens at once.
    TFormCapture(QWidget *parent, GoodsPictures &pictures, int slot);
    ~TFormCapture() override;
    static TFormCapture *CreateForPicture(QWidget *owner, GoodsPictures &pictures, int slot)
    {
        return new TFormCapture(owner, pictures, slot);
    }

    bool hasCamera() const { return m_camera != nullptr; }
    const QImage &photo() const { return m_photo; }
    // A frame from the camera (or a test) becomes the photo on the "照片" tab.
    void takeFrame(const QImage &frame);
    void grabFrame();   // 拍照(&C)
    void savePhoto();   // 保存(&S)
    void chooseFormat(); // 视频格式
    void chooseSource(); // 视频来源

private:
    void openCamera(int index);
    void showPhoto();

    GoodsPictures &m_pictures;
    int m_slot;
    QImage m_photo;
    std::unique_ptr<media::Camera> m_camera;
    int m_cameraIndex = -1;
    QLabel *m_noCamera;
    QTabWidget *m_tabs;
    QLabel *m_photoLabel;
    QCheckBox *m_stretch;
    QToolButton *m_grab;
    QToolButton *m_format;
    QToolButton *m_source;
};

inline const QString NoCameraText = QStringLiteral("本机没有可用的摄像头。");

// ShowPicture: the picture window under GoodsPictureWindow of masterdata/ProductRules.h.
void RegisterPictureWindows();
