#pragma once
// Fingerprint modules driven inside the program, call by call as their makers' libraries offer
// them: open the module with one of its connection settings, check its access password, take an
// image of the finger, upload it, write it as a picture, make the characteristic data (the
// template) and upload it, and score two templates with one of the module's matchers. Each
// model has one binding; ScriptedFingerprintReader stands in for a module in tests.
#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace devices {

// The four connection arguments of an open attempt (port kind, port number, speed, mode).
struct FingerprintOpenArgs {
    int a = 0, b = 0, c = 0, d = 0;
    bool operator==(const FingerprintOpenArgs &) const = default;
};

class FingerprintReader {
public:
    virtual ~FingerprintReader() = default;

    // The model's driver is at hand; false with the reason for the operator when it is not.
    virtual bool load(QString &reason) = 0;
    virtual bool open(const FingerprintOpenArgs &args) = 0;
    virtual void close() = 0;
    virtual bool verifyPassword(quint32 address, const QByteArray &password) = 0;
    // One attempt to take the image of a finger lying on the window.
    virtual bool takeImage(quint32 address) = 0;
    virtual bool uploadImage(quint32 address, QByteArray &image) = 0;
    virtual bool writeImageFile(const QByteArray &imageData, const QString &path) = 0;
    virtual void makeTemplate(quint32 address, int buffer) = 0;
    virtual bool uploadTemplate(quint32 address, int buffer, QByteArray &data) = 0;

    // The module's two matchers: the first for templates of its own algorithm, the second for
    // every other. The score of two 256-byte templates.
    enum class Matcher { First, Second };
    virtual int score(Matcher matcher, const QByteArray &captured, const QByteArray &stored) = 0;
};

// Reader model 1 (the "ZAZ" module): its libraries exist only for another system, so this binding
// has no driver and says so; nothing is captured.
class DriverlessFingerprintReader final : public FingerprintReader {
public:
    bool load(QString &reason) override;
    bool open(const FingerprintOpenArgs &) override { return false; }
    void close() override {}
    bool verifyPassword(quint32, const QByteArray &) override { return false; }
    bool takeImage(quint32) override { return false; }
    bool uploadImage(quint32, QByteArray &) override { return false; }
    bool writeImageFile(const QByteArray &, const QString &) override { return false; }
    void makeTemplate(quint32, int) override {}
    bool uploadTemplate(quint32, int, QByteArray &) override { return false; }
    int score(Matcher, const QByteArray &, const QByteArray &) override { return 0; }
};

// A module for tests: answers as scripted and records the calls.
class ScriptedFingerprintReader final : public FingerprintReader {
public:
    // The script.
    bool loads = true;
    int failingOpens = 0;      // the first opens that fail
    bool passwordAccepted = true;
    int failingImages = 0;     // the first image attempts that fail
    QByteArray templateData;   // what uploadTemplate gives (256 bytes)
    int firstMatcherScore = 0;
    int secondMatcherScore = 0;

    // What happened.
    QList<FingerprintOpenArgs> opens;
    int imageAttempts = 0;
    int closes = 0;
    QString imagePath;
    bool imageFileExisted = false;
    QFileDevice::Permissions imageFolderPermissions;
    QList<Matcher> matchers;
    QByteArray lastCaptured, lastStored;

    bool load(QString &reason) override;
    bool open(const FingerprintOpenArgs &args) override;
    void close() override { ++closes; }
    bool verifyPassword(quint32, const QByteArray &) override { return passwordAccepted; }
    bool takeImage(quint32) override { return ++imageAttempts > failingImages; }
    bool uploadImage(quint32, QByteArray &image) override;
    bool writeImageFile(const QByteArray &imageData, const QString &path) override;
    void makeTemplate(quint32, int) override {}
    bool uploadTemplate(quint32, int, QByteArray &data) override;
    int score(Matcher matcher, const QByteArray &captured, const QByteArray &stored) override;
};

} // namespace devices
