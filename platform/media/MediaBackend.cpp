// The plugin kvmedia: the sound output and the cameras on Qt Multimedia.
#include "platform/media/Media.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCamera>
#include <QCameraDevice>
#include <QEventLoop>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

namespace {

const QSize PreferredVideoSize{640, 480};

// The rate is rounded to whole frames: 640 by 480 at 29.97 gives "640x480  30fps".
QString formatText(const QCameraFormat &format)
{
    return QStringLiteral("%1x%2  %3fps").arg(format.resolution().width()).arg(format.resolution().height())
        .arg(format.maxFrameRate(), 0, 'f', 0);
}

// Ties one camera, its still capture and its preview widget together in a capture session. The
// parent widget may delete the preview first, so the preview is held by a QPointer.
class QtCamera : public media::Camera {
public:
    QtCamera(const QCameraDevice &device, QWidget *parent, media::PhotoTaken onPhoto, media::CaptureFailed onFailure)
        : m_camera(device), m_capture(new QImageCapture), m_preview(new QVideoWidget(parent))
    {
        m_preview->setObjectName(QStringLiteral("VideoPreview"));
        // The preview is the context object of both connections, so once it is deleted neither
        // callback runs any more.
        QObject::connect(m_capture.get(), &QImageCapture::imageCaptured, m_preview,
                         [onPhoto](int, const QImage &photo) { onPhoto(photo); });
        QObject::connect(m_capture.get(), &QImageCapture::errorOccurred, m_preview, [onFailure] { onFailure(); });
        // Takes the first format of the preferred size, whatever its frame rate. Without a match
        // the camera keeps its default format.
        for (const QCameraFormat &format : device.videoFormats())
            if (format.resolution() == PreferredVideoSize) {
                m_camera.setCameraFormat(format);
                break;
            }
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(m_capture.get());
        m_session.setVideoOutput(m_preview);
        m_camera.start();
    }
    // Stops the camera before its video output goes away. If the parent has already deleted the
    // preview, the QPointer is null and the delete does nothing.
    ~QtCamera() override
    {
        m_camera.stop();
        delete m_preview;
    }

    QWidget *preview() override { return m_preview; }
    QStringList formats() const override
    {
        QStringList texts;
        for (const QCameraFormat &format : m_camera.cameraDevice().videoFormats())
            texts << formatText(format);
        return texts;
    }
    // Gives -1 when the current format is not in the device's list.
    int format() const override { return int(m_camera.cameraDevice().videoFormats().indexOf(m_camera.cameraFormat())); }
    void setFormat(int index) override
    {
        // The index counts in the same list as formats(); one out of range leaves the format
        // unchanged.
        const QList<QCameraFormat> formats = m_camera.cameraDevice().videoFormats();
        if (index >= 0 && index < formats.size())
            m_camera.setCameraFormat(formats[index]);
    }
    // QImageCapture::capture() returns a request id, or -1 on failure, and is not tried until the
    // capture is ready.
    bool capture() override { return m_capture->isReadyForCapture() && m_capture->capture() >= 0; }

private:
    // Declared first and so destroyed last, after the camera and the capture it refers to.
    QMediaCaptureSession m_session;
    QCamera m_camera;
    std::unique_ptr<QImageCapture> m_capture;
    QPointer<QVideoWidget> m_preview;
};

class QtMultimedia : public media::Backend {
public:
    bool hasAudioOutput() override { return !QMediaDevices::audioOutputs().isEmpty(); }

    // Blocks the caller in a local event loop, which keeps delivering events until the media ends,
    // turns out invalid, fails or reaches the limit.
    void playToEnd(const QString &file, int limitMs) override
    {
        QMediaPlayer player;
        QAudioOutput output;
        player.setAudioOutput(&output);
        QEventLoop loop;
        QObject::connect(&player, &QMediaPlayer::mediaStatusChanged, &loop, [&](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                loop.quit();
        });
        QObject::connect(&player, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
        // With the loop as context, a timer still pending when playback ends early is dropped with
        // the loop.
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        player.setSource(QUrl::fromLocalFile(file));
        player.play();
        loop.exec();
    }

    QStringList cameras() override
    {
        QStringList names;
        for (const QCameraDevice &camera : QMediaDevices::videoInputs())
            names << camera.description();
        return names;
    }

    std::unique_ptr<media::Camera> openCamera(int index, QWidget *parent, media::PhotoTaken onPhoto,
                                              media::CaptureFailed onFailure) override
    {
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        if (index < 0 || index >= devices.size())
            return nullptr;
        return std::make_unique<QtCamera>(devices[index], parent, std::move(onPhoto), std::move(onFailure));
    }
};

} // namespace

extern "C" media::Backend *kv_media_backend()
{
    // Built on the first call and kept until the program exits; the caller must not delete it.
    static QtMultimedia backend;
    return &backend;
}
