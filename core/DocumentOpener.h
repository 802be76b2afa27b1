#pragma once
// Opening a document by its kind and number, as the ledgers, statements and finders do when a
// row is double-clicked: the kind is recognised from a header table name or document name, the
// operator's right for that kind's window is checked, and the window registered for the kind
// (core/WindowRegistry) brings the document up.
#include <QList>
#include <QString>

struct DocumentKind {
    QString key;          // header table, a comma, the document name: "XSD_ZB,销售出库单"
    QString menuItem;     // the menu item whose right is asked; empty for the modal kinds
    QString documentName; // named in the refusal
    QString headerTable() const { return key.section(QLatin1Char(','), 0, 0); }
};

// The kinds, in the order they are tried.
const QList<DocumentKind> &DocumentKinds();
// The first kind whose key contains the text ("、" read as "."); nullptr when none does or the text is empty.
const DocumentKind *FindDocumentKind(const QString &kindText);

// Opens the document: nothing for an empty argument or an unknown kind; refused (with its message)
// without the kind's menu right, or for the modal kinds without their "See" document right; "该功能
// 尚未提供。" while no window is registered for the kind. Whether the number exists and may be
// seen or created is decided by the window's own loading.
void OpenDocument(const QString &kindText, const QString &number);
