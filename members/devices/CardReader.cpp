/*
 * Runs one card operation at a time: open the configured reader, read or write once, close it, and
 * tell the operator the result. ReadCard and WriteCard both go through OpenCardReader, which
 * normalizes the global port, has MakeCardReaderBinding choose the device code and opens it. A
 * living ScriptedCardReader replaces that device code for each known model. The key functions take
 * the card keys from the workstation's ini file and store them there, independently of any open
 * reader.
 */
#include "members/devices/CardReader.h"

#include "core/DataModule.h"
#include "core/Secrets.h"
#include "core/Settings.h"
#include "members/devices/CardReaderLibraries.h"
#include "members/devices/CardReaderSerial.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/Messages.h"

#include <QRegularExpression>

namespace {

// Not owned: the double's constructor sets it and its destructor clears it.
ScriptedCardReader *scriptedReader = nullptr;

const QString ResultCaption = QStringLiteral("提示");

// Keeps a reference to the double, which must therefore outlive the binding. Each call is logged
// before its answer is taken, so failing calls appear in the log as well.
class ScriptedBinding final : public CardReaderBinding {
public:
    explicit ScriptedBinding(ScriptedCardReader &script) : m_script(script) {}
    Outcome open(QString &port) override
    {
        m_script.calls << QStringLiteral("open ") + port;
        return m_script.opens.isEmpty() ? Outcome() : m_script.opens.dequeue();
    }
    Result<QString> read() override
    {
        m_script.calls << QStringLiteral("read");
        // An empty queue gives a successful read of empty text, not a failure.
        return m_script.reads.isEmpty() ? Result<QString>(QString()) : m_script.reads.dequeue();
    }
    Outcome write(const QString &cardNumber, const QString &memberCode) override
    {
        m_script.calls << QStringLiteral("write %1 %2").arg(cardNumber, memberCode);
        return m_script.writes.isEmpty() ? Outcome() : m_script.writes.dequeue();
    }
    void close() override { m_script.calls << QStringLiteral("close"); }

private:
    ScriptedCardReader &m_script;
};

// The models whose port must be a COM port number.
bool takesPortNumber(const QString &model)
{
    return model == QLatin1String("HCE300") || model == QLatin1String("YLE300") || model == QLatin1String("YLE4442") ||
           model == QLatin1String("DKQ-116D");
}

// An empty message marks a failure that stays silent, such as a workstation without a reader.
void showFailure(QWidget *window, const QString &message)
{
    if (message.isEmpty())
        return;
    if (CardMessageWarns(message))
        ui::ShowMsg(window, message, ui::DefaultCaption, ui::IconWarning);
    else
        ui::ShowMsg(window, message, ResultCaption);
}

const QString ChipKeySetting = QStringLiteral("CardChipKey");
const QString RfKeySetting = QStringLiteral("CardRfKey");

// The pattern alone would accept an empty text; the exact length rules that out.
bool isKeyText(const QString &text, qsizetype digits)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]*$"));
    return text.size() == digits && hex.match(text).hasMatch();
}

// The default applies only when there is no ini file or no entry. An entry that cannot be used is
// an error and never falls back to it. The default's length is also the length required: 6 digits
// for "FFFFFF".
Result<QString> keySetting(const QString &key, const QString &published)
{
    if (!DefaultIni || DefaultIni->readString(QStringLiteral("Public"), key).isEmpty())
        return published;
    const std::optional<QString> stored = ReadIniSecret(*DefaultIni, QStringLiteral("Public"), key, LegacySecret::Clear);
    if (stored && isKeyText(stored->trimmed(), published.size()))
        return stored->trimmed();
    // The log names the setting and the expected length, not the key text.
    qWarning("card reader: the key %s does not open or is not %d hexadecimal digits", qPrintable(key), int(published.size()));
    return Outcome::failure(QStringLiteral("读卡器的卡密码设置无效，请重新设置！"));
}

} // namespace

QStringList CardReaderModels()
{
    return {QStringLiteral("HCE300"), QStringLiteral("YLE300"), QStringLiteral("YLE4442"), QStringLiteral("JBC2900"),
            QStringLiteral("DKQ-116D"), QStringLiteral("DKQ-A16D"), QStringLiteral("URF-R330")};
}

std::unique_ptr<CardReaderBinding> MakeCardReaderBinding(const QString &model)
{
    // Comes before the double, so an unknown model gives nullptr in tests as well.
    if (!CardReaderModels().contains(model))
        return nullptr;
    if (scriptedReader)
        return std::make_unique<ScriptedBinding>(*scriptedReader);
    if (model == QLatin1String("HCE300") || model == QLatin1String("YLE300"))
        return MakeMagneticStripeBinding(model);
    if (model == QLatin1String("YLE4442"))
        return MakeSle4442Binding();
    if (model == QLatin1String("URF-R330"))
        return MakeContactlessBinding();
    if (model == QLatin1String("JBC2900"))
        return MakeCardClockBinding();
    // Only the two DKQ models are left at this point, told apart by the flag. A model added to
    // CardReaderModels needs its own branch above, or it would end up here.
    return MakeIdCardBinding(model == QLatin1String("DKQ-A16D"));
}

// Compares whole texts, down to the half-width "!" in one of them, so a binding that words its
// message differently loses the warning icon.
bool CardMessageWarns(const QString &message)
{
    static const QStringList warnings = {
        QStringLiteral("读卡器无卡！"),       QStringLiteral("IC卡类型不正确!"), QStringLiteral("密码错误！"),
        QStringLiteral("获取硬件版本号失败！"), QStringLiteral("加载密码失败！"),  QStringLiteral("获取IC卡系列号失败！"),
        QStringLiteral("验证IC卡密码失败！")};
    return warnings.contains(message);
}

Result<std::unique_ptr<CardReaderBinding>> OpenCardReader()
{
    // Changes the global itself: "COM3" becomes "3", and later calls find no prefix to remove.
    if (CardReaderPort.startsWith(QLatin1String("COM")))
        CardReaderPort = CardReaderPort.mid(3);
    std::unique_ptr<CardReaderBinding> binding = MakeCardReaderBinding(CardReaderModel);
    // The empty message keeps showFailure quiet when no reader is set up.
    if (CardReaderPort.isEmpty() || !binding)
        return Outcome::failure({});
    bool isNumber = false;
    CardReaderPort.toInt(&isNumber);
    if (takesPortNumber(CardReaderModel) && !isNumber)
        return Outcome::failure(QStringLiteral("读卡器端口[%1]不是有效的数字！").arg(CardReaderPort));
    // The global is passed by reference, so a port the binding finds itself is kept for later
    // calls. Close also follows a failed open, so bindings must accept it in that state.
    if (Outcome opened = binding->open(CardReaderPort); !opened) {
        binding->close();
        return opened;
    }
    return binding;
}

QString ReadCard(QWidget *window)
{
    Result<std::unique_ptr<CardReaderBinding>> reader = OpenCardReader();
    if (!reader) {
        showFailure(window, reader.message());
        return {};
    }
    const Result<QString> text = reader.value()->read();
    // Closed before the result is examined, so the device is released on both paths and before a
    // message appears.
    reader.value()->close();
    if (!text) {
        showFailure(window, text.message());
        return {};
    }
    return text.value();
}

bool WriteCard(const QString &cardNumber, const QString &memberCode, QWidget *window)
{
    Result<std::unique_ptr<CardReaderBinding>> reader = OpenCardReader();
    if (!reader) {
        showFailure(window, reader.message());
        return false;
    }
    const Outcome written = reader.value()->write(cardNumber, memberCode);
    reader.value()->close();
    // A failure with a text shows that text; one without falls through to the general "写卡失败！"
    // below.
    if (!written.message().isEmpty()) {
        showFailure(window, written.message());
        return false;
    }
    ui::ShowMsg(window, written ? QStringLiteral("写卡成功！") : QStringLiteral("写卡失败！"), ResultCaption);
    return written.ok();
}

Result<QString> ChipCardSecurityCode()
{
    return keySetting(ChipKeySetting, QStringLiteral("FFFFFF"));
}

Result<QString> ContactlessSectorKey()
{
    return keySetting(RfKeySetting, QStringLiteral("FFFFFFFFFFFF"));
}

Outcome StoreCardKeys(const QString &chipSecurityCode, const QString &contactlessSectorKey)
{
    // Empty is acceptable because it means that the stored key is kept.
    const auto acceptable = [](const QString &key, qsizetype digits) { return key.isEmpty() || isKeyText(key, digits); };
    // Both keys are checked before either is written, so a wrong sector key does not leave a new
    // chip key behind.
    if (!acceptable(chipSecurityCode, 6) || !acceptable(contactlessSectorKey, 12))
        return Outcome::failure(QStringLiteral("卡密码必须是十六进制数字：IC卡6位，非接触卡12位！"));
    if (!DefaultIni)
        return Outcome::failure(QStringLiteral("保存卡密码失败！"));
    for (const auto &[setting, key] : {std::pair{ChipKeySetting, chipSecurityCode}, std::pair{RfKeySetting, contactlessSectorKey}})
        if (!key.isEmpty() && !WriteIniSecret(*DefaultIni, QStringLiteral("Public"), setting, key))
            return Outcome::failure(QStringLiteral("保存卡密码失败！"));
    return {};
}

ScriptedCardReader::ScriptedCardReader()
{
    scriptedReader = this;
}

ScriptedCardReader::~ScriptedCardReader()
{
    scriptedReader = nullptr;
}
