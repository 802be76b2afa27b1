/*
 * Builds the start page from two browsers and sends a click in either of them through one handler,
 * which runs a main-menu item, changes the section or hands a web address to the system. The
 * browsers are told not to follow links themselves, so their content changes only through
 * showSection(), which refills both sides from the section number and the stored contact block.
 * That block must exist before the first showSection(), which fixes the order at the end of the
 * constructor. Once inside an MDI frame, the page also watches the child area's viewport and has
 * itself placed again when that is resized.
 */
#include "core/forms/FormNavigator.h"
#include "core/NavigatorPages.h"
#include "core/WindowRegistry.h"
#include "core/forms/FormMain.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTextBrowser>
#include <QUrl>

namespace {

constexpr int LeftFrameWidth = 158;

// The little speech bubble of a contact link.
QImage contactPicture()
{
    QImage image(20, 18, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, so the fill has to come before any drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2d, 0x8c, 0xf0));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(1, 1, 18, 12), 4, 4);
    painter.drawPolygon(QPolygonF({QPointF(5, 12), QPointF(5, 17), QPointF(10, 12)}));
    painter.setBrush(Qt::white);
    // The dots stand 4.5 apart around x = 10, the middle of a bubble running from 1 to 19; y = 7
    // is the middle of 1 to 13.
    for (const qreal x : {5.5, 10.0, 14.5})
        painter.drawEllipse(QPointF(x, 7), 1.5, 1.5);
    return image;
}

// A browser of the program's own pages: the pictures come from the program, nothing from disk or
// the network.
class NavigatorBrowser final : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type == QTextDocument::ImageResource && name.toString() == ContactPictureName)
            return contactPicture();
        // An invalid variant is returned instead of calling the base class, which would look the
        // name up as a file.
        return {};
    }
};

} // namespace

TFormNavigator::TFormNavigator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormNavigator"));
    setWindowTitle(QStringLiteral("导航窗口"));
    // Closing the page destroys it, so a plain pointer to it must not be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    LeftFrame = createBrowser("LeftFrame");
    LeftFrame->setFixedWidth(LeftFrameWidth);
    WebBrowser1 = createBrowser("WebBrowser1");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LeftFrame);
    layout->addWidget(WebBrowser1, 1);
    DocumentComplete();
    showSection(NavigatorFirstSection);
}

QTextBrowser *TFormNavigator::createBrowser(const char *name)
{
    auto *browser = new NavigatorBrowser(this);
    browser->setObjectName(QLatin1String(name));
    // With link opening off, anchorClicked is still emitted, and the handler alone decides what a
    // click does.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->setContextMenuPolicy(Qt::NoContextMenu);
    // The default style sheet affects only HTML set after it, so it belongs here, ahead of the
    // first setHtml().
    browser->document()->setDefaultStyleSheet(NavigatorStyleSheet());
    connect(browser, &QTextBrowser::anchorClicked, this, &TFormNavigator::WebBrowser1BeforeNavigate2);
    return browser;
}

bool TFormNavigator::event(QEvent *event)
{
    // Without a caption bar the page cannot be dragged out of place; the frame takes it before
    // it is first shown.
    if (event->type() == QEvent::ParentChange)
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !frame->isVisible())
            frame->setWindowFlag(Qt::FramelessWindowHint, true);
    return QWidget::event(event);
}

void TFormNavigator::showEvent(QShowEvent *event)
{
    // The page keeps filling the child area when the main window changes size.
    if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !m_area && frame->mdiArea()) {
        // m_area also marks that the filter is installed, so showing the page again does not
        // repeat this.
        m_area = frame->mdiArea();
        m_area->viewport()->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

bool TFormNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_area && watched == m_area->viewport())
        PlaceForm(this, QStringLiteral("F"), QStringLiteral("H"));
    return QWidget::eventFilter(watched, event);
}

void TFormNavigator::WebBrowser1BeforeNavigate2(const QUrl &address)
{
    const QString text = address.toString();
    if (const std::optional<int> code = NavigatorLinkCode(text)) {
        if (const QString item = NavigatorMenuItem(*code); !item.isEmpty())
            RunMainMenuItem(item);
        // A command link ends here even when its code has no menu item; it is not tried as a
        // section or a web address.
        return;
    }
    if (const int section = NavigatorSectionOf(text); section >= 0) {
        showSection(section);
        return;
    }
    // Addresses with other schemes, such as file or mailto, are ignored.
    if (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https"))
        QDesktopServices::openUrl(address);
}

void TFormNavigator::showSection(int section)
{
    m_section = section;
    LeftFrame->setHtml(NavigatorMenuHtml(section, m_contactBlock));
    WebBrowser1->setHtml(NavigatorSectionHtml(section));
}

void TFormNavigator::DocumentComplete()
{
    // The block is built once and kept as HTML, so its order stays the same while the user turns
    // from section to section.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    m_contactBlock = ContactBlockHtml(InstalledContactBlock(random));
}
