#pragma once
// The member-card readers behind two operations: ReadCard (the member-card dialog) and
// WriteCard (card issue, the card list). The workstation's CardReaderModel and CardReaderPort
// choose the model and its port; each operation opens the device, reads or writes once and
// closes it again. One binding per model:
//
//   HCE300, YLE300      magnetic stripe, track 2   the vendor's library (VendorLibraryFile)
//   YLE4442             SLE4442 contact chip       the vendor's library
//   URF-R330            contactless, sector 1      the vendor's library
//   JBC2900             card clock                 the vendor's library
//   DKQ-116D, DKQ-A16D  resident identity card     the security module's serial protocol
//
// The chip card's security code and the contactless card's sector key are workstation settings
// (Public/CardChipKey, Public/CardRfKey) kept protected by core/Secrets; missing, they are the
// media's published factory defaults.
#include "platform/Outcome.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// The reader models as CardReaderModel holds them.
QStringList CardReaderModels();

// One model's device. A failure's message is what the operator reads (empty: nothing is shown);
// the messages of the chip cards' checks carry a warning (CardMessageWarns).
class CardReaderBinding {
public:
    virtual ~CardReaderBinding() = default;
    // port: CardReaderPort without "COM"; a binding that finds its port itself rewrites it.
    virtual Outcome open(QString &port) = 0;
    virtual Result<QString> read() = 0;
    // A failure without a message is shown as "写卡失败！".
    virtual Outcome write(const QString &cardNumber, const QString &memberCode) = 0;
    virtual void close() = 0;
};

// The binding of a model (nullptr for an unknown or empty one), or the scripted double while one
// is installed.
std::unique_ptr<CardReaderBinding> MakeCardReaderBinding(const QString &model);

bool CardMessageWarns(const QString &message);

// The open step the two operations share: "COMn" in CardReaderPort becomes "n" for the rest of
// the run; an empty port or model fails silently; the models that take a port number refuse
// any other text ("读卡器端口[USB]不是有效的数字！") before the device is touched.
Result<std::unique_ptr<CardReaderBinding>> OpenCardReader();

// The text on the card (the member code for the card clock, the identity number for the
// identity-card readers); empty without a reader or after a failure, which has been shown.
QString ReadCard(QWidget *window = nullptr);
// Writes the card, then "写卡成功！" or "写卡失败！"; a device that does not open shows only the
// open's message. True when written.
bool WriteCard(const QString &cardNumber, const QString &memberCode, QWidget *window = nullptr);

// The keys as the bindings present them: hexadecimal text. A stored key that does not open or
// is not of its length in hexadecimal digits fails (logged): presenting another code would use
// up one of the few wrong tries a chip card allows before it locks itself.
Result<QString> ChipCardSecurityCode();   // default "FFFFFF"
Result<QString> ContactlessSectorKey();   // default "FFFFFFFFFFFF"
// Stores the workstation's keys protected; an empty key keeps the one stored. Refused, with
// nothing stored, unless the chip code has 6 and the sector key 12 hexadecimal digits.
Outcome StoreCardKeys(const QString &chipSecurityCode, const QString &contactlessSectorKey);

// Test double of every model: while alive MakeCardReaderBinding gives bindings that record each
// call ("open 3", "read", "write 5678 0001", "close") and answer from the queues (success and an
// empty text when a queue is empty).
class ScriptedCardReader {
public:
    ScriptedCardReader();
    ~ScriptedCardReader();
    ScriptedCardReader(const ScriptedCardReader &) = delete;
    ScriptedCardReader &operator=(const ScriptedCardReader &) = delete;

    QQueue<Outcome> opens;
    QQueue<Result<QString>> reads;
    QQueue<Outcome> writes;
    QStringList calls;
};
