#pragma once
// What the main window and the document opener rely on of the windows they open: the
// constructors they call and, for document windows, the number box and its exit handler.
#include <QDialog>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <concepts>

// A child window of the main frame is built with its owner, the main window; it keeps one
// instance per class, which the window registry holds (see core/WindowRegistry.h).
template <class T>
concept ChildWindowClass = std::derived_from<T, QWidget> && std::constructible_from<T, QWidget *>;

// A modal dialog of the main menu is built with its owner (none for the application, or the main
// window), shown modally and freed when it closes.
template <class T>
concept MenuDialogClass = std::derived_from<T, QDialog> && std::constructible_from<T, QWidget *>;

// A modal document window that the document opener builds on a document number (owner, number);
// it loads the number itself when it opens.
template <class T>
concept NumberedDialogClass = std::derived_from<T, QDialog> && std::constructible_from<T, QWidget *, QString>;

// A document child window: the document opener brings up its single instance and hands it a
// document number. A window implements Edit_IDExit and makes Edit_ID when it builds its controls.
class DocumentWindow {
public:
    virtual ~DocumentWindow() = default;

    // The exit handler of the number box: loads the document whose number is in Edit_ID (after the
    // "See" right and, for a document made by another operator, the "SEE_ALL_DJ" right) or, when no
    // document has that number and the "Add" right passes, starts a new document with that number.
    virtual void Edit_IDExit() = 0;

    // Shows the document with that number: the number into Edit_ID, then Edit_IDExit. A window
    // that chooses its number elsewhere (the opening stock's list) overrides this.
    virtual void showDocumentNumber(const QString &number)
    {
        if (Edit_ID)
            Edit_ID->setText(number);
        Edit_IDExit();
    }

    QLineEdit *Edit_ID = nullptr; // the document-number box
};

template <class T>
concept DocumentWindowClass = ChildWindowClass<T> && std::derived_from<T, DocumentWindow>;
