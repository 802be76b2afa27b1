#pragma once
// The sound output and the cameras, behind a narrow interface. Qt Multimedia (with the sound
// server's and the codecs' libraries it brings) is used only by the plugin kvmedia, which the
// program loads from its own lib/ folder on the first call, so the start does not load it.
#include <QImage>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace media {

// One open camera: its live preview and its still capture.
class Camera {
public:
    virtual ~Camera() = default;
    virtual QWidget *preview() = 0; // a child of the parent the camera was opened with
    virtual QStringList formats() const = 0; // the video formats, as "640x480  30fps"
    virtual int format() const = 0;
    virtual void setFormat(int index) = 0;
    virtual bool capture() = 0; // false when no photo can be taken now; the photo comes through onPhoto
};

using PhotoTaken = std::function<void(const QImage &photo)>;
using CaptureFailed = std::function<void()>;

class Backend {
public:
    virtual ~Backend() = default;
    virtual bool hasAudioOutput() = 0;
    // Plays a sound file on the default output and returns at its end, or after limitMs.
    virtual void playToEnd(const QString &file, int limitMs) = 0;
    virtual QStringList cameras() = 0; // their descriptions
    // The camera of cameras() at index, started at 640x480 where it offers it; nullptr without it.
    virtual std::unique_ptr<Camera> openCamera(int index, QWidget *parent, PhotoTaken onPhoto, CaptureFailed onFailure) = 0;
};

// The backend, loaded on the first call (thread-safe); nullptr when the plugin cannot be loaded.
Backend *Multimedia();
// Why Multimedia() gives nullptr; empty while it does not.
QString MultimediaError();

} // namespace media
