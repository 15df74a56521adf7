// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainUnt.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>

#include "platform/gbk.h"
#include "ui/AboutUnt.h"
#include "ui/AddUnt.h"
#include "ui/SetUnt.h"
#include "ui/application.h"

namespace {

const QColor kBlue(0, 0, 255);

// Rows look like links: underlined, and the whole row under the mouse lit
// up (the view itself marks only the cell under it).
class TLinkRowDelegate : public QStyledItemDelegate {
 public:
  explicit TLinkRowDelegate(QAbstractItemView* view) : QStyledItemDelegate(view), FView(view) {
    view->viewport()->installEventFilter(this);
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    opt.state &= ~QStyle::State_MouseOver;
    if (index.row() == FHotRow && !(opt.state & QStyle::State_Selected))
      painter->fillRect(opt.rect, opt.palette.color(QPalette::Midlight));
    opt.font.setUnderline(true);
    QStyledItemDelegate::paint(painter, opt, index);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove)
      SetHotRow(FView->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).row());
    else if (event->type() == QEvent::Leave)
      SetHotRow(-1);
    return QStyledItemDelegate::eventFilter(watched, event);
  }

 private:
  void SetHotRow(int row) {
    if (row == FHotRow) return;
    FHotRow = row;
    FView->viewport()->update();
  }

  QAbstractItemView* FView;
  int FHotRow = -1;
};

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption, const QString& icon,
                         const QRect& place) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(caption);
  button->setGeometry(place);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::PointingHandCursor);
  QFont font = SongFont(12);
  font.setUnderline(true);
  button->setFont(font);
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, kBlue);
  button->setPalette(palette);
  if (!icon.isEmpty()) {
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  } else {
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
  return button;
}

}  // namespace

// --- the window ---

TMainFrm::TMainFrm(TDataDir dir, const TClock& clock, const TDesktop& desktop, TSettingsStore& settings,
                   TSnoozeList& snoozes)
    : TMainFrm(std::move(dir), clock, desktop, &settings, &snoozes) {}

TMainFrm::TMainFrm(TDataDir dir, const TClock& clock, const TDesktop& desktop)
    : TMainFrm(std::move(dir), clock, desktop, nullptr, nullptr) {}

TMainFrm::TMainFrm(TDataDir dir, const TClock& clock, const TDesktop& desktop, TSettingsStore* settings,
                   TSnoozeList* snoozes)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      FClock(clock),
      FDir(std::move(dir)),
      FDesktop(desktop),
      FOwnSettings(settings ? nullptr : std::make_unique<TSettingsStore>(FDir.SettingsPath())),
      FOwnSnoozes(snoozes ? nullptr : std::make_unique<TSnoozeList>(FDir.SnoozesPath())),
      FSettings(settings ? *settings : *FOwnSettings),
      FSnoozes(snoozes ? *snoozes : *FOwnSnoozes) {
  setObjectName(QStringLiteral("MainFrm"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  BuildControls();
  BuildMenus();
  FRows = std::make_unique<TListViewRows>(ListView1, ListModel);
  FLogic = std::make_unique<TMainLogic>(*FRows, FDesktop.Alarms, FDesktop.Boxes, FClock, FDir);
  FormCreate();
}

TMainFrm::~TMainFrm() = default;

void TMainFrm::FormCreate() {
  SetProgramDateFormats();
  LoadSystemTimeSettings();
}

void TMainFrm::BuildControls() {
  setWindowTitle(QStringLiteral("Koravel"));
  setFont(SongFont(12));
  // The window and both group boxes take the window colour of the palette.
  setAutoFillBackground(true);
  setFixedSize(433, kClosedHeight - kDesignedFrame);

  GroupBox1 = new QGroupBox(QStringLiteral("提醒项目"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(4, 3, 425, 182);

  ListView1 = new QTableView(GroupBox1);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setGeometry(2, 14, 330, 166);
  ListModel = new TReminderListModel(ListView1);
  ListModel->setObjectName(QStringLiteral("ListModel"));
  ListView1->setModel(ListModel);
  ListView1->setColumnWidth(0, 128);
  ListView1->setColumnWidth(1, 198);
  ListView1->horizontalHeader()->setSectionsMovable(true);
  ListView1->horizontalHeader()->setHighlightSections(false);
  ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ListView1->verticalHeader()->hide();
  ListView1->verticalHeader()->setDefaultSectionSize(18);
  ListView1->setShowGrid(true);
  ListView1->setWordWrap(false);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setIconSize(QSize(16, 16));
  ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
  ListView1->setMouseTracking(true);
  ListView1->viewport()->setAttribute(Qt::WA_Hover);
  ListView1->viewport()->setCursor(Qt::PointingHandCursor);
  ListView1->setItemDelegate(new TLinkRowDelegate(ListView1));
  QPalette listPalette = ListView1->palette();
  listPalette.setColor(QPalette::Base, listPalette.color(QPalette::ToolTipBase));
  listPalette.setColor(QPalette::Text, kBlue);
  ListView1->setPalette(listPalette);
  ListView1->installEventFilter(this);

  sbtnAdd = SpeedButton(GroupBox1, "sbtnAdd", QStringLiteral("   添加"), QStringLiteral(":/icons/add.svg"),
                        QRect(336, 18, 81, 22));
  sbtnEdit = SpeedButton(GroupBox1, "sbtnEdit", QStringLiteral("   修改"), QStringLiteral(":/icons/edit.svg"),
                         QRect(336, 46, 81, 22));
  sbtnDelete = SpeedButton(GroupBox1, "sbtnDelete", QStringLiteral("   删除"), QStringLiteral(":/icons/delete.svg"),
                           QRect(336, 74, 81, 22));
  sbtnAbout = SpeedButton(GroupBox1, "sbtnAbout", QStringLiteral("   关于"), QStringLiteral(":/icons/about.svg"),
                          QRect(336, 108, 81, 22));
  sbtnCon = SpeedButton(GroupBox1, "sbtnCon", QStringLiteral("显示内容>>"), QString(), QRect(336, 153, 81, 22));
  sbtnDelete->installEventFilter(this);

  GroupBox2 = new QGroupBox(QStringLiteral("内容"), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(5, 194, 425, 74);
  Memo1 = new QPlainTextEdit(GroupBox2);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(2, 14, 421, 58);
  Memo1->setReadOnly(true);
  QPalette memoPalette = Memo1->palette();
  memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::ToolTipBase));
  Memo1->setPalette(memoPalette);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setSingleShot(true);
  Timer1->setTimerType(Qt::PreciseTimer);

  connect(sbtnAdd, &QToolButton::clicked, this, &TMainFrm::sbtnAddClick);
  connect(sbtnEdit, &QToolButton::clicked, this, &TMainFrm::sbtnEditClick);
  connect(sbtnAbout, &QToolButton::clicked, this, &TMainFrm::sbtnAboutClick);
  connect(sbtnCon, &QToolButton::clicked, this, &TMainFrm::sbtnConClick);
  connect(ListView1, &QAbstractItemView::doubleClicked, this, &TMainFrm::ListView1DblClick);
  connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TMainFrm::ListView1SelectItem);
  connect(Timer1, &QTimer::timeout, this, &TMainFrm::Timer1Timer);
}

void TMainFrm::BuildMenus() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  N1 = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/add.svg")), QStringLiteral("新建提醒条"));
  N1->setObjectName(QStringLiteral("N1"));
  N6 = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/settings.svg")), QStringLiteral("设置"));
  N6->setObjectName(QStringLiteral("N6"));
  N2 = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/about.svg")), QStringLiteral("关于"));
  N2->setObjectName(QStringLiteral("N2"));
  N4 = PopupMenu1->addSeparator();
  N4->setObjectName(QStringLiteral("N4"));
  N3 = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/exit.svg")), QStringLiteral("退出"));
  N3->setObjectName(QStringLiteral("N3"));
  connect(N1, &QAction::triggered, this, &TMainFrm::sbtnAddClick);
  connect(N6, &QAction::triggered, this, &TMainFrm::N6Click);
  connect(N2, &QAction::triggered, this, &TMainFrm::sbtnAboutClick);
  connect(N3, &QAction::triggered, this, &TMainFrm::N3Click);
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopupMenu1->popup(ListView1->viewport()->mapToGlobal(at)); });

  DeleteMenu = new QMenu(this);
  DeleteMenu->setObjectName(QStringLiteral("DeleteMenu"));
  mnuToLog = DeleteMenu->addAction(QStringLiteral("删到备忘"));
  mnuToLog->setObjectName(QStringLiteral("mnuToLog"));
  N5 = DeleteMenu->addAction(QStringLiteral("直接删除"));
  N5->setObjectName(QStringLiteral("N5"));
  DeleteMenu->installEventFilter(this);

  TrayIcon1 = new QSystemTrayIcon(QApplication::windowIcon(), this);
  TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
  TrayIcon1->setToolTip(QStringLiteral("Koravel"));
  TrayIcon1->setContextMenu(PopupMenu1);
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) RestoreFromTray();
  });
  // Shown whether or not a notification area exists now: when one appears
  // later, the icon appears in it.
  TrayIcon1->show();
}

void TMainFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FShown) return;
  FShown = true;
  const QRect screen = this->screen()->availableGeometry();
  move(screen.x() + (screen.width() - frameGeometry().width()) / 2,
       screen.y() + (screen.height() - frameGeometry().height()) / 2);
  FormShow();
}

void TMainFrm::FormShow() {
  if (FLogic->StartUp()) {
    FTimerOn = true;
    ScheduleTick();
  }
  // Snoozes that came due while the program was not running ring now.
  RingSnoozes();
}

void TMainFrm::RingSnoozes() {
  RingDueSnoozes(FSnoozes, FDesktop.Alarms, FClock.Now());
}

// Fires a few milliseconds after the turn of each second; a late tick is
// never made up by a queue of missed ones.
void TMainFrm::ScheduleTick() {
  int hour, minute, second, msec;
  DecodeTime(FClock.Now(), hour, minute, second, msec);
  Timer1->start(1000 - msec + 5);
}

void TMainFrm::Timer1Timer() {
  // Armed first: the tick's boxes run their own event loops, in which the
  // timer keeps firing.
  if (FTimerOn) ScheduleTick();
  if (!FLogic->Tick()) {
    FTimerOn = false;
    Timer1->stop();
  }
  RingSnoozes();
}

void TMainFrm::sbtnAddClick() {
  std::unique_ptr<TAddFrm> editor(new TAddFrm(this, FDir, FClock, FDesktop.Boxes));
  editor->FOpenMode = omAdd;
  editor->exec();
  FLogic->RefreshList(false);
}

void TMainFrm::sbtnEditClick() {
  const int row = FRows->Selected();
  if (row < 0) {
    FDesktop.Boxes.Show(QStringLiteral("你没有选定要修改的提醒！"), QStringLiteral("信息"), TMsgIcon::Information,
                        TMsgButtons::Ok);
    return;
  }
  std::unique_ptr<TAddFrm> editor(new TAddFrm(this, FDir, FClock, FDesktop.Boxes));
  editor->setWindowTitle(QStringLiteral("修改提醒"));
  editor->FOpenMode = omEdit;
  editor->FEditIndex = row;
  editor->exec();
  FLogic->RefreshList(false);
}

QPoint TMainFrm::DeleteMenuPoint() const {
  const QRect outer = frameGeometry();
  const int x = outer.left() + GroupBox1->x() + sbtnDelete->x() + 2;
  const int y = outer.top() + (outer.height() - height()) + GroupBox1->y() + sbtnDelete->y() + sbtnDelete->height() - 3;
  return QPoint(x, y);
}

void TMainFrm::sbtnDeleteMouseUp() {
  if (FRows->Selected() < 0) {
    FDesktop.Boxes.Show(QStringLiteral("你没有选择要删除的提醒条！"), QStringLiteral("信息"), TMsgIcon::Information,
                        TMsgButtons::Ok);
    return;
  }
  QAction* chosen = FDesktop.Menus.Popup(DeleteMenu, DeleteMenuPoint());
  if (chosen == mnuToLog)
    mnuToLogClick();
  else if (chosen == N5)
    N5Click();
}

void TMainFrm::mnuToLogClick() {
  FLogic->DeleteSelected(true);
}

void TMainFrm::N5Click() {
  FLogic->DeleteSelected(false);
}

void TMainFrm::N6Click() {
  std::unique_ptr<TSetFrm> settings(new TSetFrm(this, FSettings, FDesktop.Sound, FDesktop.Files));
  settings->exec();
}

void TMainFrm::sbtnAboutClick() {
  std::unique_ptr<TAboutFrm> about(new TAboutFrm(this, FDesktop.Links));
  about->exec();
}

void TMainFrm::SetOuterHeight(int height) {
  setFixedHeight(height - kDesignedFrame);
}

void TMainFrm::sbtnConClick() {
  if (sbtnCon->text() == QStringLiteral("显示内容>>")) {
    sbtnCon->setText(QStringLiteral("隐藏内容<<"));
    const int row = FRows->Selected();
    if (row >= 0) Memo1->setPlainText(FromGbk(FLogic->ReadContent(row)));
    SetOuterHeight(kOpenHeight);
  } else {
    sbtnCon->setText(QStringLiteral("显示内容>>"));
    SetOuterHeight(kClosedHeight);
  }
}

void TMainFrm::ListView1DblClick() {
  if (FRows->Selected() >= 0) sbtnEditClick();
}

void TMainFrm::ListView1KeyDown(int key) {
  if (key == Qt::Key_Delete) sbtnDeleteMouseUp();
}

void TMainFrm::ListView1SelectItem() {
  const int row = FRows->Selected();
  if (row >= 0) Memo1->setPlainText(FromGbk(FLogic->ReadContent(row)));
}

void TMainFrm::N3Click() {
  close();
}

void TMainFrm::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  Timer1->stop();
  FTimerOn = false;
  TrayIcon1->hide();
  emit Closed();
}

void TMainFrm::RestoreFromTray() {
  showNormal();
  raise();
  activateWindow();
}

void TMainFrm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && QSystemTrayIcon::isSystemTrayAvailable()) {
    // Only the tray icon is left; where no notification area exists the
    // window stays minimised normally, so it can always be brought back.
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) hide();
    });
  } else if (event->type() == QEvent::LocaleChange) {
    LoadSystemTimeSettings();
    // The list formats its moments when drawn: draw them anew.
    ListView1->viewport()->update();
  }
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sbtnDelete && event->type() == QEvent::MouseButtonRelease) {
    // The delete button acts on the release of any mouse button.
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (sbtnDelete->rect().contains(mouse->position().toPoint())) {
      sbtnDelete->setDown(false);
      sbtnDeleteMouseUp();
      return true;
    }
  } else if (watched == ListView1 && event->type() == QEvent::KeyPress) {
    ListView1KeyDown(static_cast<QKeyEvent*>(event)->key());
  } else if (watched == DeleteMenu &&
             (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)) {
    // Its items are chosen with the left button only.
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return true;
  }
  return QWidget::eventFilter(watched, event);
}
