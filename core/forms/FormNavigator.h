#pragma once
// The start page "导航窗口": the section menu with the contact block on the left and the page of
// the chosen business area beside it. A picture's link runs the main window's handler of its
// menu item, with all its rights checks; section links turn the page; web links open in the
// system's browser. The page cannot be dragged away from the main frame.
#include <QPointer>
#include <QWidget>

class QMdiArea;
class QTextBrowser;
class QUrl;

class TFormNavigator : public QWidget {
    Q_OBJECT
public:
    explicit TFormNavigator(QWidget *parent = nullptr);

    QTextBrowser *LeftFrame = nullptr;   // section menu and contact block
    QTextBrowser *WebBrowser1 = nullptr; // the section page
    int currentSection() const { return m_section; }

    // A link was clicked: command links run their menu item (codes outside the table do
    // nothing), section links show their page, web links open outside; nothing is followed by
    // the browsers themselves.
    void WebBrowser1BeforeNavigate2(const QUrl &address);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextBrowser *createBrowser(const char *name);
    void showSection(int section);
    void DocumentComplete(); // the menu with a freshly shuffled contact block

    QPointer<QMdiArea> m_area;
    int m_section = -1;
    QString m_contactBlock;
};
