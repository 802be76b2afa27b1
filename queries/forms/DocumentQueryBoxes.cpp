/*
 * Runs a code box with a picker button and a name label, for either partners or goods. Typing sets
 * m_typed, leaving the box looks the text up once, and take writes the code and name found and
 * resets the mark. The button leads through choose to a picker instead. FormDM must exist before a
 * box is built, since the lookups run on its connection.
 */
#include "queries/forms/DocumentQueryBoxes.h"

#include "core/DataModule.h"
#include "core/Pickers.h"
#include "masterdata/GoodsLookup.h"
#include "platform/ui/Messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

CodeNameBox::CodeNameBox(QWidget *window, Kind kind, PartnerTextMatch match, const QString &preselection)
    : QObject(window), m_window(window), m_kind(kind), m_match(match), m_preselection(preselection),
      m_rows(&FormDM->MainConnection)
{
    const bool partner = kind == Kind::Partner;
    // The three widgets and this object are children of the window, which deletes them.
    edit = new QLineEdit(window);
    edit->setObjectName(partner ? QStringLiteral("Edit_WLDW") : QStringLiteral("Edit_SPBM"));
    button = new QToolButton(window);
    button->setObjectName(partner ? QStringLiteral("btWLDW") : QStringLiteral("btCode"));
    button->setText(QStringLiteral("..."));
    name = new QLabel(window);
    name->setObjectName(partner ? QStringLiteral("stWLDW") : QStringLiteral("stSPMC"));
    name->setMinimumWidth(120);
    // textEdited reports only the user's typing, not setText, so take does not set the mark again.
    // The name is cleared at once so that it never stands beside a different code.
    connect(edit, &QLineEdit::textEdited, this, [this] {
        m_typed = true;
        name->clear();
    });
    connect(edit, &QLineEdit::editingFinished, this, &CodeNameBox::leave);
    connect(button, &QToolButton::clicked, this, &CodeNameBox::choose);
}

void CodeNameBox::place(QGridLayout *grid, const QString &caption, int row, int column)
{
    grid->addWidget(new QLabel(caption, edit->parentWidget()), row, column);
    grid->addWidget(edit, row, column + 1);
    grid->addWidget(button, row, column + 2);
    grid->addWidget(name, row, column + 3);
}

QString CodeNameBox::code() const
{
    // Until the box is left this is the raw typed text, not yet matched to a record.
    return edit->text().trimmed();
}

void CodeNameBox::clear()
{
    edit->clear();
    name->clear();
    m_typed = false;
}

void CodeNameBox::setEnabled(bool enabled)
{
    edit->setEnabled(enabled);
    button->setEnabled(enabled);
}

void CodeNameBox::take(const QString &code, const QString &shownName)
{
    edit->setText(code);
    name->setText(shownName);
    m_typed = false;
}

void CodeNameBox::leave()
{
    if (!m_typed || code().isEmpty())
        return;
    // Reset before the lookup, because its dialogs can take the focus and raise editingFinished
    // again. A failed lookup is thus not repeated until the text is edited.
    m_typed = false;
    (void)lookUp(code(), true);
}

// The goods of the text into the box, or the partner (empty when none matches).
bool CodeNameBox::lookUp(const QString &text, bool typed)
{
    if (m_kind == Kind::Goods) {
        // A code from the picker is matched as a code only; typed text may match in other ways.
        const GoodsLookupMatch match = typed ? GoodsLookupMatch::CodeBarcodeInitialsOrName : GoodsLookupMatch::Code;
        if (!LookUpGoods(m_rows, text, match, false, m_window))
            return false;
        take(m_rows[QStringLiteral("BM")].asString(), m_rows[QStringLiteral("MC")].asString());
        return true;
    }
    // The finder and the open items take enabled partners by code, initials or phone; the running
    // accounts any partner by code or initials.
    const bool enabledOnly = m_match == PartnerTextMatch::CodeOrContacts;
    if (!OpenTypedPartners(m_rows, text, typed ? m_match : PartnerTextMatch::Code, enabledOnly)) {
        ui::ShowError(m_window, QStringLiteral("读取数据失败！"), m_rows.lastError());
        return false;
    }
    if (m_rows.isEmpty())
        ui::ShowMsg(m_window, QStringLiteral("无符合条件的往来单位！"), ui::DefaultCaption, ui::IconWarning);
    else if (m_rows.recordCount() > 1)
        (void)PickPartnerFromList(m_rows, m_window);
    // Judged only after a possible pick. If no partner remains, take empties the box, whereas a
    // failed goods lookup leaves the typed text.
    const bool found = m_rows.isActive() && !m_rows.isEmpty();
    take(found ? m_rows[QStringLiteral("BM")].asString() : QString(), found ? m_rows[QStringLiteral("MC")].asString() : QString());
    return found;
}

void CodeNameBox::choose()
{
    if (m_kind == Kind::Partner) {
        QString code, chosenName;
        if (ChoosePartner(code, chosenName, m_preselection, m_window))
            take(code, chosenName);
        return;
    }
    // The product picker returns codes without names, so the first one goes through lookUp to
    // fetch its name.
    QStringList codes;
    if (ChooseProducts({{}, true}, codes, m_window) && !codes.isEmpty())
        (void)lookUp(codes.first(), false);
}
