/*
 * Keeps one process-wide registry from names to window factories, menu targets, document openers
 * and pickers, and opens windows through it. ShowChildWindow brings a live instance forward, or
 * runs the factory and passes the result to hostWindow, which frames it, connects its tab and
 * shows it. Guarded pointers track the instances, while tabs hold only a window's address, so a
 * destroyed window drops out of both. Tab 0 is reserved for the start page. Without a child area
 * in the main window, windows are shown on their own.
 */
#include "core/WindowRegistry.h"
#include "core/DataModule.h"
#include "core/MenuTable.h"
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString ChildAreaName = QStringLiteral("ChildArea");
const QString FillPosition = QStringLiteral("F");
const QString KeepCaption = QStringLiteral("H");

// The guarded pointer turns null when the window is destroyed, so the next ShowChildWindow builds
// a new one without any deregistration.
struct ChildClass {
    WindowFactory create;
    QPointer<QWidget> instance;
};

struct Registry {
    QHash<QString, ChildClass> childClasses;
    QHash<QString, MenuOpener> menuOpeners;
    QHash<QString, DocumentOpener> documentOpeners;
    QHash<QString, QList<std::any>> pickers; // by name: one function per key type
    WindowFactory navigatorFactory;
    QPointer<QWidget> navigator;
};

Registry &registry()
{
    // Built on the first call, so a registration at program start finds it whatever the
    // initialisation order of the source files.
    static Registry instance;
    return instance;
}

// The frame of a window in the child area. It goes when its window goes, whether the window
// closed itself or the frame was closed.
class ChildFrame final : public QMdiSubWindow {
public:
    explicit ChildFrame(QWidget *child)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(child);
        // The deletion is deferred because the signal arrives while the window, a child of this
        // frame, is still being destroyed.
        connect(child, &QObject::destroyed, this, &QObject::deleteLater);
    }
    ~ChildFrame() override
    {
        // The window dies with the frame now: it must not schedule the frame's deletion again.
        if (QWidget *child = widget())
            disconnect(child, nullptr, this, nullptr);
    }
};

QMdiArea *childArea()
{
    // Only a direct child of the main window counts; an area of the same name deeper down is not
    // found.
    return MainWindow ? MainWindow->findChild<QMdiArea *>(ChildAreaName, Qt::FindDirectChildrenOnly) : nullptr;
}

// The frame a window is shown in: its child-area frame, or the window itself outside the main frame.
QWidget *frameOf(QWidget *child)
{
    // A frame counts only when the window is its content widget; otherwise the window is treated
    // as its own frame.
    auto *frame = qobject_cast<QMdiSubWindow *>(child->parentWidget());
    return frame && frame->widget() == child ? frame : child;
}

QSize clientSizeOf(QWidget *frame)
{
    // The viewport is measured rather than the area, since it is the part in which the frames are
    // laid out.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame); sub && sub->mdiArea())
        return sub->mdiArea()->viewport()->size();
    return {MainClientWidth, MainClientHeight};
}

// A tab record: the tab's name and the window it stands for, compared by identity only.
QVariant tabRecord(const QString &name, const QWidget *window)
{
    // The address is stored as a number, so it can still be compared after the window is gone.
    return QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("handle"), quintptr(window)}};
}

quintptr tabHandle(int index)
{
    // A tab without a record gives 0, the same value as a record made for no window.
    return MainTabs->tabData(index).toMap().value(QStringLiteral("handle")).toULongLong();
}

void setNavigatorTab(const QWidget *page)
{
    // A null page empties the record of tab 0 but leaves the tab in place.
    if (MainTabs && MainTabs->count() > 0)
        MainTabs->setTabData(0, tabRecord(page ? QStringLiteral("ts_") + page->objectName() : QString(), page));
}

void selectTabQuietly(int index)
{
    // With its signals blocked, the tab bar does not announce a selection made by code as if the
    // user had clicked.
    const QSignalBlocker blocker(MainTabs);
    MainTabs->setCurrentIndex(index);
}

void restoreIfMinimised(QWidget *child)
{
    QWidget *frame = frameOf(child);
    if (frame->isMinimized())
        frame->showNormal();
}

// Puts a new window into the child area (or shows it on its own outside the main frame).
void hostWindow(QWidget *child, bool withTab)
{
    child->setAttribute(Qt::WA_DeleteOnClose);
    QMdiArea *area = childArea();
    if (!area) {
        child->show();
        return;
    }
    auto *frame = new ChildFrame(child);
    area->addSubWindow(frame);
    if (withTab && MainTabs) {
        // The window is already being destroyed when this runs, so RemoveFormTab may compare its
        // address but must not call into it.
        QObject::connect(child, &QObject::destroyed, MainTabs, [child] { RemoveFormTab(child); });
        QObject::connect(child, &QWidget::windowTitleChanged, MainTabs, [child](const QString &title) {
            if (const int index = FormTabIndex(child); index >= 0)
                MainTabs->setTabText(index, title);
        });
    }
    // Placed before it is shown, so the frame first appears at its full size.
    PlaceForm(child, FillPosition, KeepCaption);
    // The tab copies the title and object name here; a later title change is followed through the
    // connection above, a later object name is not.
    if (withTab)
        AddFormTab(child);
    frame->show();
}

} // namespace

// --- child windows -----------------------------------------------------------------------------

void RegisterChildWindow(const QString &windowClass, WindowFactory create)
{
    // Only the factory is assigned, so registering a class again keeps the instance that is
    // already open.
    registry().childClasses[windowClass].create = std::move(create);
}

bool ChildWindowRegistered(const QString &windowClass)
{
    return registry().childClasses.contains(windowClass);
}

QWidget *ChildWindowInstance(const QString &windowClass)
{
    const auto it = registry().childClasses.constFind(windowClass);
    return it == registry().childClasses.constEnd() ? nullptr : it->instance.data();
}

QWidget *ShowChildWindow(const QString &windowClass)
{
    const auto it = registry().childClasses.constFind(windowClass);
    if (it == registry().childClasses.constEnd())
        return nullptr;
    if (QWidget *open = it->instance) {
        BringChildForward(open);
        return open;
    }
    const WindowFactory create = it->create; // a copy: the factory may register further windows
    QWidget *child = create(MainWindow);
    // Looked up afresh because registrations made by the factory can invalidate the iterator. The
    // instance is stored before hosting, so a lookup made meanwhile finds it instead of building a
    // second one.
    registry().childClasses[windowClass].instance = child;
    hostWindow(child, true);
    return child;
}

// Takes ownership: the dialog must come from new, and the caller's pointer is dead on return.
int ExecAndFree(QDialog *dialog)
{
    const std::unique_ptr<QDialog> owned(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false); // freed here, not by its own close
    return dialog->exec();
}

// --- menu items --------------------------------------------------------------------------------

namespace {

bool menuWayIs(const QString &item, std::initializer_list<MenuWay> ways)
{
    const MenuItemDef *def = FindMenuItem(item);
    // An item that the menu table does not know is refused in the same way as one of the wrong
    // kind.
    const bool fits = def && std::find(ways.begin(), ways.end(), def->way) != ways.end();
    if (!fits)
        qWarning().noquote() << QStringLiteral("菜单项 %1 不能这样登记").arg(item);
    return fits;
}

} // namespace

bool RegisterMenuChild(const QString &item, const QString &windowClass)
{
    if (!menuWayIs(item, {MenuWay::Child}))
        return false;
    // Only the class name is stored, so the window class may be registered before or after its
    // menu item.
    registry().menuOpeners.insert(item, MenuOpener{windowClass, {}});
    return true;
}

bool RegisterMenuDialog(const QString &item, DialogRunner run)
{
    if (!menuWayIs(item, {MenuWay::Modal, MenuWay::ModalMain}))
        return false;
    registry().menuOpeners.insert(item, MenuOpener{{}, std::move(run)});
    return true;
}

const MenuOpener *FindMenuOpener(const QString &item)
{
    const auto it = registry().menuOpeners.constFind(item);
    // The pointer leads into the map, so a later registration can invalidate it; use it at once
    // and do not keep it.
    return it == registry().menuOpeners.constEnd() ? nullptr : &*it;
}

// --- document kinds ----------------------------------------------------------------------------

void RegisterDocumentKind(const QString &headerTable, DocumentOpener open)
{
    registry().documentOpeners.insert(headerTable, std::move(open));
}

DocumentOpener FindDocumentOpener(const QString &headerTable)
{
    // Returns a copy, empty for an unknown table; the caller must test it, since calling an empty
    // function throws.
    return registry().documentOpeners.value(headerTable);
}

DocumentOpener DocumentChildOpener(const QString &windowClass, bool processPendingEvents)
{
    return [windowClass, processPendingEvents](const QString &number) {
        // Guarded because processing events can close the window; the pointer is then null, the
        // cast fails and the number is dropped.
        const QPointer<QWidget> window = ShowChildWindow(windowClass);
        if (window && processPendingEvents)
            QCoreApplication::processEvents();
        // A window that does not implement DocumentWindow is still brought up, but receives no
        // number.
        if (auto *document = dynamic_cast<DocumentWindow *>(window.data()))
            document->showDocumentNumber(number);
    };
}

DocumentOpener DocumentRowDialogOpener(const QString &headerTable, HeaderRowDialogFactory create)
{
    return [headerTable, create](const QString &number) {
        // SQL_1 is shared, so code running under the dialog must not reopen it while the dialog
        // works on the header row.
        db::Dataset &row = FormDM->SQL_1;
        // A table name cannot be bound as a parameter and goes into the statement text, while the
        // number is bound.
        if (!row.open(QStringLiteral("select * from %1 where ID=:id").arg(headerTable), {{QStringLiteral("id"), number}})) {
            ui::ShowError(nullptr, QStringLiteral("读取单据失败！"), row.lastError());
            return;
        }
        // The dialog is freed before the row is closed, so it has the open row up to its own
        // destruction.
        ExecAndFree(create(row));
        row.close();
    };
}

// --- pickers -----------------------------------------------------------------------------------

void RegisterPickerFunction(const QString &name, std::any pick)
{
    QList<std::any> &functions = registry().pickers[name];
    // This must return before the loop, because removing the name destroys the list that functions
    // refers to.
    if (!pick.has_value()) {
        registry().pickers.remove(name);
        return;
    }
    // Registering the same function type twice leaves one entry, the newer; a different type adds
    // a second one.
    for (std::any &function : functions)
        if (function.type() == pick.type()) {
            function = std::move(pick);
            return;
        }
    functions.append(std::move(pick));
}

const std::any *FindPickerFunction(const QString &name)
{
    const auto found = registry().pickers.constFind(name);
    // A replacement keeps its place in the list, so the first entry has the type registered
    // earliest since the name was last cleared.
    return found == registry().pickers.constEnd() || found->isEmpty() ? nullptr : &found->first();
}

const std::any *FindPickerFunction(const QString &name, const std::type_info &type)
{
    const auto found = registry().pickers.constFind(name);
    if (found == registry().pickers.constEnd())
        return nullptr;
    // The match is on the exact function type; a key with another choice or query type finds
    // nothing even under the same name.
    for (const std::any &function : *found)
        if (function.type() == type)
            return &function;
    return nullptr;
}

// --- the navigator start page ------------------------------------------------------------------

void RegisterNavigatorPage(WindowFactory create)
{
    registry().navigatorFactory = std::move(create);
}

bool NavigatorPageRegistered()
{
    return bool(registry().navigatorFactory);
}

QWidget *NavigatorPage()
{
    return registry().navigator.data();
}

void ShowNavigatorPage()
{
    Registry &r = registry();
    // Closing only schedules the page's deletion, so the old page can outlive the creation of the
    // new one below.
    if (r.navigator)
        r.navigator->close();
    // The windows are hidden, not closed: they keep their tabs, and BringChildForward shows them
    // again.
    if (QMdiArea *area = childArea())
        for (QMdiSubWindow *frame : area->subWindowList())
            frame->hide();
    if (MainTabs && MainTabs->count() > 0)
        selectTabQuietly(0);
    // Without a factory the old page is closed, the windows are hidden and tab 0 is selected all
    // the same.
    if (!r.navigatorFactory)
        return;
    QWidget *page = r.navigatorFactory(MainWindow);
    r.navigator = page;
    if (MainTabs)
        QObject::connect(page, &QObject::destroyed, MainTabs, [page] {
            // The old page's signal can arrive after the new page has taken tab 0; the address
            // check keeps it from emptying the new record.
            if (tabHandle(0) == quintptr(page))
                setNavigatorTab(nullptr);
        });
    // Hosted without a tab of its own, since the page uses the fixed tab 0, whose record is filled
    // next.
    hostWindow(page, false);
    setNavigatorTab(page);
}

// --- the child-window protocol -----------------------------------------------------------------

void PlaceForm(QWidget *child, const QString &position, const QString &style)
{
    if (!child)
        return;
    QWidget *frame = frameOf(child);
    if (style == QLatin1String("N")) {
        // Read before the flag changes, so that a frame not yet shown stays hidden.
        const bool visible = frame->isVisible();
        frame->setWindowFlag(Qt::FramelessWindowHint, true); // hides a shown window
        frame->setVisible(visible);
    }
    const QSize client = clientSizeOf(frame);
    // An area with no size yet leaves the geometry alone, though the caption style has already
    // been applied.
    if (client.isEmpty())
        return;
    // With a client of 1000 by 700 and a frame of 600 by 400, "C" moves it to 200, 150 and "L" to
    // 200, 0. A frame larger than the client gets a negative offset.
    const int width = frame->width();
    const int height = frame->height();
    if (position == FillPosition)
        frame->setGeometry(0, 0, client.width(), client.height());
    else if (position == QLatin1String("C"))
        frame->move((client.width() - width) / 2, (client.height() - height) / 2);
    else if (position == QLatin1String("L"))
        frame->move((client.width() - width) / 2, 0);
    else if (position == QLatin1String("LT"))
        frame->move(0, 0);
}

void AddFormTab(QWidget *child)
{
    // The search for an existing tab makes a repeated call harmless.
    if (!MainTabs || !child || FormTabIndex(child) >= 0)
        return;
    const int index = MainTabs->addTab(child->windowTitle());
    MainTabs->setTabToolTip(index, child->windowTitle()); // the whole caption of a shortened tab
    MainTabs->setTabData(index, tabRecord(QStringLiteral("ts_") + child->objectName(), child));
}

void RemoveFormTab(QWidget *child)
{
    if (!MainTabs)
        return;
    const int selected = MainTabs->currentIndex();
    // The first tab belongs to the start page and stays.
    for (int index = MainTabs->count() - 1; index > 0; --index) {
        if (tabHandle(index) != quintptr(child))
            continue;
        const QSignalBlocker blocker(MainTabs);
        MainTabs->removeTab(index);
        // With tabs 0 to 3 and 3 selected, removing tab 1 moves the selected one to 2, so the same
        // window stays selected; removing tab 3 selects its left neighbour. With 0 selected this
        // asks for -1, which the tab bar ignores.
        MainTabs->setCurrentIndex(selected - 1);
        break;
    }
    // Also reached when the window had no tab; the window of the selected tab then comes forward
    // all the same.
    const int current = MainTabs->currentIndex();
    if (current <= 0)
        return;
    if (QWidget *window = FormTabWindow(current))
        BringChildForward(window);
}

void ActivateFormTab(QWidget *child)
{
    if (!MainTabs || !child)
        return;
    for (int index = MainTabs->count() - 1; index >= 0; --index) {
        if (MainTabs->tabText(index) != child->windowTitle())
            continue;
        selectTabQuietly(index);
        restoreIfMinimised(child);
        return;
    }
}

int FormTabIndex(const QWidget *child)
{
    if (!MainTabs || !child)
        return -1;
    for (int index = MainTabs->count() - 1; index >= 0; --index)
        if (tabHandle(index) == quintptr(child))
            return index;
    return -1;
}

QWidget *FormTabWindow(int index)
{
    QMdiArea *area = childArea();
    if (!MainTabs || !area || index < 0 || index >= MainTabs->count())
        return nullptr;
    const quintptr handle = tabHandle(index);
    // The handle is only compared with live frames, so an outdated one gives null instead of a
    // dangling pointer. Handle 0 is ruled out first, as it would match a frame without a widget.
    for (QMdiSubWindow *frame : area->subWindowList())
        if (handle && quintptr(frame->widget()) == handle)
            return frame->widget();
    return nullptr;
}

QString FormTabName(int index)
{
    return MainTabs ? MainTabs->tabData(index).toMap().value(QStringLiteral("name")).toString() : QString();
}

void BringChildForward(QWidget *child)
{
    QWidget *frame = frameOf(child);
    restoreIfMinimised(child);
    // ShowNavigatorPage hides frames, and a window can also be hidden inside its frame, so both
    // are shown before the activation.
    frame->show();
    child->show();
    if (auto *sub = qobject_cast<QMdiSubWindow *>(frame); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    frame->raise();
}

int OpenChildWindowCount()
{
    QMdiArea *area = childArea();
    if (!area)
        return 0;
    int count = 0;
    // A frame whose window is gone but which awaits deletion is not counted; hidden windows are.
    for (QMdiSubWindow *frame : area->subWindowList())
        if (frame->widget() && frame->widget() != NavigatorPage())
            ++count;
    return count;
}
