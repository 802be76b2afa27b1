#include "members/devices/CardReaderLibraries.h"

#include "core/DataModule.h"
#include "members/devices/CardReaderLayouts.h"

#include <QDir>
#include <QLibrary>
#include <QMap>
#include <initializer_list>

namespace {

ScriptedVendorLibraries *scriptedLibraries = nullptr;

const QString ReaderFailed = QStringLiteral("打开读卡器失败,请检查设备！");
const QString NumberReadFailed = QStringLiteral("读取会员卡号失败！");

// A loaded library stays loaded: QLibrary instances are kept, never unloaded.
QLibrary *loadedLibrary(const QString &file, QStringList &sought, QString &reason)
{
    static QMap<QString, QLibrary *> loaded;
    if (QLibrary *library = loaded.value(file))
        return library;
    for (const QString &path : CardReaderLibraryPaths(file)) {
        sought << path;
        auto library = std::make_unique<QLibrary>(path);
        if (library->load())
            return loaded.insert(file, library.release()).value();
        reason = library->errorString();
    }
    return nullptr;
}

struct EntryPoint {
    const char *name;
    QFunctionPointer *target;
};

// Binds the entry points by name; the failure's message names the file.
Outcome bindLibrary(const QString &model, std::initializer_list<EntryPoint> entryPoints)
{
    const QString file = CardReaderLibraryFile(model);
    const Outcome failed = Outcome::failure(QStringLiteral("打开读卡器接口(%1)失败！").arg(file));
    QStringList sought;
    QString reason;
    if (scriptedLibraries) {
        sought << file;
        const auto table = scriptedLibraries->files.constFind(file);
        for (const EntryPoint &entry : entryPoints) {
            *entry.target = table == scriptedLibraries->files.constEnd() ? nullptr : table->value(QLatin1String(entry.name));
            if (!*entry.target)
                reason = QStringLiteral("no entry point %1").arg(QLatin1String(entry.name));
        }
    } else if (QLibrary *library = loadedLibrary(file, sought, reason)) {
        for (const EntryPoint &entry : entryPoints)
            if (!(*entry.target = library->resolve(entry.name)))
                reason = library->errorString();
    }
    for (const EntryPoint &entry : entryPoints)
        if (!*entry.target) {
            qWarning("card reader %s: %s not usable (sought %s): %s", qPrintable(model), qPrintable(file),
                     qPrintable(sought.join(QStringLiteral(", "))), qPrintable(reason));
            return failed;
        }
    return {};
}

template <typename Function>
QFunctionPointer *slot(Function *&function)
{
    return reinterpret_cast<QFunctionPointer *>(&function);
}

int portNumber(const QString &port)
{
    return port.toInt();
}

// --- magnetic stripe: HCE300_..., YLE300_... -----------------------------------------------------
class MagneticStripeBinding final : public CardReaderBinding {
public:
    explicit MagneticStripeBinding(QString model) : m_model(std::move(model)) {}

    Outcome open(QString &port) override
    {
        const QByteArray prefix = m_model.toLatin1() + '_';
        const QByteArray names[] = {prefix + "Open", prefix + "Close", prefix + "Read", prefix + "Write",
                                    prefix + "SetTrack2Density", prefix + "SetRecordFormat", prefix + "SetShowDialog"};
        if (Outcome bound = bindLibrary(m_model, {{names[0].constData(), slot(m_open)},
                                                 {names[1].constData(), slot(m_close)},
                                                 {names[2].constData(), slot(m_read)},
                                                 {names[3].constData(), slot(m_write)},
                                                 {names[4].constData(), slot(m_setDensity)},
                                                 {names[5].constData(), slot(m_setFormat)},
                                                 {names[6].constData(), slot(m_setShowDialog)}});
            !bound)
            return bound;
        if (m_open(portNumber(port)) != 0)
            return Outcome::failure(ReaderFailed);
        m_opened = true;
        m_setDensity(0);
        m_setFormat(0);
        m_setShowDialog(1);
        return {};
    }
    Result<QString> read() override
    {
        char track[256] = {};
        if (m_read(2, track) != 0)
            return Outcome::failure(NumberReadFailed);
        return QString::fromLatin1(track);
    }
    Outcome write(const QString &cardNumber, const QString &) override
    {
        const QByteArray track = cardNumber.toLatin1();
        return m_write(2, track.constData()) == 0 ? Outcome() : Outcome::failure({});
    }
    void close() override
    {
        if (m_opened)
            m_close();
        m_opened = false;
    }

private:
    QString m_model;
    bool m_opened = false;
    int (*m_open)(int) = nullptr;
    int (*m_close)() = nullptr;
    int (*m_read)(int, char *) = nullptr;
    int (*m_write)(int, const char *) = nullptr;
    int (*m_setDensity)(int) = nullptr;
    int (*m_setFormat)(int) = nullptr;
    int (*m_setShowDialog)(int) = nullptr;
};

// --- SLE4442 chip (MWIC) ------------------------------------------------------------------------
class Sle4442Binding final : public CardReaderBinding {
public:
    Outcome open(QString &port) override
    {
        if (Outcome bound = bindLibrary(QStringLiteral("YLE4442"),
                                        {{"auto_init", slot(m_autoInit)}, {"ic_exit", slot(m_exit)},
                                         {"get_status", slot(m_status)}, {"chk_4442", slot(m_check)},
                                         {"csc_4442", slot(m_presentCode)}, {"srd_4442", slot(m_read)},
                                         {"swr_4442", slot(m_write)}, {"dv_beep", slot(m_beep)},
                                         {"asc_hex", slot(m_ascHex)}});
            !bound)
            return bound;
        m_handle = m_autoInit(portNumber(port) - 1, 9600);
        return m_handle > 0 ? Outcome() : Outcome::failure(ReaderFailed);
    }
    Result<QString> read() override
    {
        if (Outcome ready = checkCard(); !ready)
            return ready;
        unsigned char bytes[Sle4442NumberBytes] = {};
        if (m_read(m_handle, Sle4442NumberOffset, Sle4442NumberBytes, bytes) != 0)
            return Outcome::failure(NumberReadFailed);
        m_beep(m_handle, 20);
        return Sle4442NumberOf(QByteArray(reinterpret_cast<const char *>(bytes), Sle4442NumberBytes));
    }
    Outcome write(const QString &cardNumber, const QString &) override
    {
        if (Outcome ready = checkCard(); !ready)
            return ready;
        QByteArray data = Sle4442NumberBytesOf(cardNumber);
        if (m_write(m_handle, Sle4442NumberOffset, Sle4442NumberBytes, reinterpret_cast<unsigned char *>(data.data())) != 0)
            return Outcome::failure({});
        m_beep(m_handle, 20);
        return {};
    }
    void close() override
    {
        if (m_handle > 0)
            m_exit(m_handle);
    }

private:
    Outcome checkCard()
    {
        short status = 0;
        if (m_status(m_handle, &status) != 0)
            return Outcome::failure(QStringLiteral("读卡器无卡！"));
        if (m_check(m_handle) != 0)
            return Outcome::failure(QStringLiteral("IC卡类型不正确!"));
        const Result<QString> key = ChipCardSecurityCode();
        if (!key)
            return key.outcome();
        QByteArray text = key.value().toLatin1();
        unsigned char code[3] = {};
        m_ascHex(code, reinterpret_cast<unsigned char *>(text.data()), int(text.size()));
        if (m_presentCode(m_handle, 3, code) != 0)
            return Outcome::failure(QStringLiteral("密码错误！"));
        return {};
    }

    long m_handle = 0;
    long (*m_autoInit)(int, long) = nullptr;
    int (*m_exit)(long) = nullptr;
    int (*m_status)(long, short *) = nullptr;
    int (*m_check)(long) = nullptr;
    int (*m_presentCode)(long, short, unsigned char *) = nullptr;
    int (*m_read)(long, short, short, unsigned char *) = nullptr;
    int (*m_write)(long, short, short, unsigned char *) = nullptr;
    int (*m_beep)(long, short) = nullptr;
    int (*m_ascHex)(unsigned char *, unsigned char *, int) = nullptr;
};

// --- contactless (mwrf) -------------------------------------------------------------------------
class ContactlessBinding final : public CardReaderBinding {
public:
    Outcome open(QString &) override
    {
        if (Outcome bound = bindLibrary(QStringLiteral("URF-R330"),
                                        {{"rf_init", slot(m_init)}, {"rf_exit", slot(m_exit)},
                                         {"rf_get_status", slot(m_status)}, {"rf_load_key_hex", slot(m_loadKey)},
                                         {"rf_card", slot(m_card)}, {"rf_authentication", slot(m_authenticate)},
                                         {"rf_write_hex", slot(m_write)}, {"rf_read_hex", slot(m_read)},
                                         {"rf_beep", slot(m_beep)}});
            !bound)
            return bound;
        m_handle = m_init(0, 9600);
        return m_handle > 0 ? Outcome() : Outcome::failure(ReaderFailed);
    }
    Result<QString> read() override
    {
        unsigned char version[64] = {};
        if (m_status(m_handle, version) != 0)
            return Outcome::failure(QStringLiteral("获取硬件版本号失败！"));
        if (Outcome ready = authenticate(); !ready)
            return ready;
        char block[33] = {};
        if (m_read(m_handle, RfNumberBlock, block) != 0)
            return Outcome::failure(NumberReadFailed);
        m_beep(m_handle, 20);
        return RfNumberOf(QString::fromLatin1(block, 32));
    }
    Outcome write(const QString &cardNumber, const QString &) override
    {
        if (Outcome ready = authenticate(); !ready)
            return ready;
        QByteArray block = RfBlockTextOf(cardNumber).toLatin1();
        if (m_write(m_handle, RfNumberBlock, block.data()) != 0)
            return Outcome::failure({});
        m_beep(m_handle, 20);
        return {};
    }
    void close() override
    {
        if (m_handle > 0)
            m_exit(m_handle);
    }

private:
    Outcome authenticate()
    {
        const Result<QString> sectorKey = ContactlessSectorKey();
        if (!sectorKey)
            return sectorKey.outcome();
        QByteArray key = sectorKey.value().toLatin1();
        if (m_loadKey(m_handle, 0, 1, key.data()) != 0)
            return Outcome::failure(QStringLiteral("加载密码失败！"));
        unsigned long serial = 0;
        if (m_card(m_handle, 1, &serial) != 0)
            return Outcome::failure(QStringLiteral("获取IC卡系列号失败！"));
        if (m_authenticate(m_handle, 0, 1) != 0)
            return Outcome::failure(QStringLiteral("验证IC卡密码失败！"));
        return {};
    }

    long m_handle = 0;
    long (*m_init)(short, long) = nullptr;
    int (*m_exit)(long) = nullptr;
    int (*m_status)(long, unsigned char *) = nullptr;
    int (*m_loadKey)(long, unsigned char, unsigned char, char *) = nullptr;
    int (*m_card)(long, unsigned char, unsigned long *) = nullptr;
    int (*m_authenticate)(long, unsigned char, unsigned char) = nullptr;
    int (*m_write)(long, unsigned char, char *) = nullptr;
    int (*m_read)(long, unsigned char, char *) = nullptr;
    int (*m_beep)(long, unsigned short) = nullptr;
};

// --- card clock (JBC2900) -----------------------------------------------------------------------
class CardClockBinding final : public CardReaderBinding {
public:
    Outcome open(QString &port) override
    {
        if (Outcome bound = bindLibrary(QStringLiteral("JBC2900"),
                                        {{"Open_ComX", slot(m_open)}, {"Close_ComX", slot(m_close)},
                                         {"SearchAR", slot(m_search)}, {"SetMode", slot(m_setMode)},
                                         {"WriteCardIDRegister", slot(m_writeRegister)},
                                         {"ReadRamOne", slot(m_readRecord)}, {"StorageMode", slot(m_storageMode)},
                                         {"ClearRam", slot(m_clear)}});
            !bound)
            return bound;
        QByteArray name = QStringLiteral("COM%1").arg(port).toLatin1();
        if (m_open(name.data(), 9600) != 0)
            return Outcome::failure(ReaderFailed);
        m_opened = true;
        for (int address = 0; address <= 10; ++address)
            if (m_search(address) == 0) {
                m_handle = address;
                return {};
            }
        return Outcome::failure(QStringLiteral("搜索卡钟失败,请检查设备！"));
    }
    Result<QString> read() override
    {
        m_storageMode(m_handle, 0);
        char record[ClockRecordChars + 1] = {};
        if (m_readRecord(m_handle, record) != 0)
            return Outcome::failure(QStringLiteral("读取记录失败,请检查设备！"));
        if (m_clear(m_handle) != 0)
            return Outcome::failure(QStringLiteral("清除卡钟数据失败,请检查设备！"));
        return ClockMemberCodeOf(QByteArray(record, ClockRecordChars));
    }
    Outcome write(const QString &cardNumber, const QString &memberCode) override
    {
        m_setMode(m_handle, 1);
        QByteArray card = cardNumber.toLatin1(), member = memberCode.toLatin1(), zeros("000000"), kind("D");
        return m_writeRegister(m_handle, card.data(), member.data(), zeros.data(), kind.data(), 1) == 0
                   ? Outcome()
                   : Outcome::failure({});
    }
    void close() override
    {
        if (m_opened)
            m_close();
        m_opened = false;
    }

private:
    bool m_opened = false;
    int m_handle = 0;
    int (*m_open)(char *, int) = nullptr;
    int (*m_close)() = nullptr;
    int (*m_search)(int) = nullptr;
    int (*m_setMode)(int, int) = nullptr;
    int (*m_writeRegister)(int, char *, char *, char *, char *, int) = nullptr;
    int (*m_readRecord)(int, char *) = nullptr;
    int (*m_storageMode)(int, int) = nullptr;
    int (*m_clear)(int) = nullptr;
};

} // namespace

QString CardReaderLibraryFile(const QString &model)
{
    static const QHash<QString, QString> files = {
        {QStringLiteral("HCE300"), QStringLiteral("libHCE300_Api.so")},
        {QStringLiteral("YLE300"), QStringLiteral("libYLE300_Api.so")},
        {QStringLiteral("YLE4442"), QStringLiteral("libMWIC_32.so")},
        {QStringLiteral("URF-R330"), QStringLiteral("libmwrf32.so")},
        {QStringLiteral("JBC2900"), QStringLiteral("libJBC2900.so")}};
    return files.value(model);
}

QStringList CardReaderLibraryPaths(const QString &file)
{
    return {QDir(AppDir).filePath(file), QDir(AppDir).filePath(QStringLiteral("lib/") + file), file};
}

std::unique_ptr<CardReaderBinding> MakeMagneticStripeBinding(const QString &model)
{
    return std::make_unique<MagneticStripeBinding>(model);
}

std::unique_ptr<CardReaderBinding> MakeSle4442Binding()
{
    return std::make_unique<Sle4442Binding>();
}

std::unique_ptr<CardReaderBinding> MakeContactlessBinding()
{
    return std::make_unique<ContactlessBinding>();
}

std::unique_ptr<CardReaderBinding> MakeCardClockBinding()
{
    return std::make_unique<CardClockBinding>();
}

ScriptedVendorLibraries::ScriptedVendorLibraries()
{
    scriptedLibraries = this;
}

ScriptedVendorLibraries::~ScriptedVendorLibraries()
{
    scriptedLibraries = nullptr;
}
