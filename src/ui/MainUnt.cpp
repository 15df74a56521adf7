// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainUnt.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <QSystemTrayIcon>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <algorithm>

#include "calendar/calendar.h"
#include "exchange/actions.h"
#include "platform/gbk.h"
#include "platform/logging.h"
#include "ui/AboutUnt.h"
#include "ui/AddUnt.h"
#include "ui/MissedUnt.h"
#include "ui/SetUnt.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/placement.h"

namespace {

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
      // On a dark ground a darker shade keeps the light text readable.
      painter->fillRect(opt.rect, IsDarkPalette(opt.palette) ? opt.palette.color(QPalette::Base).darker(140)
                                                             : opt.palette.color(QPalette::Midlight));
    opt.font.setUnderline(true);
    QStyledItemDelegate::paint(painter, opt, index);
  }

  // A cell too narrow for its text shows it cut with an ellipsis; resting the
  // mouse on it shows the whole (a rule's words and its moment are long).
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip || !index.isValid())
      return QStyledItemDelegate::helpEvent(event, view, option, index);
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = view;
    const QRect textRect = widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // The style leaves a margin on either side of the text within that rect.
    const int margin = widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    if (QFontMetrics(opt.font).horizontalAdvance(opt.text) <= textRect.width() - 2 * margin) {
      QToolTip::hideText();
      return true;
    }
    QToolTip::showText(event->globalPos(), opt.text, view->viewport(), view->visualRect(index));
    return true;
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

// A flat button whose caption's leading spaces, which keep the words where
// the design puts them beside the picture, are not underlined: the caption
// is drawn plain and the underline under the words alone.
class TSpeedButton : public QToolButton {
 public:
  using QToolButton::QToolButton;

 protected:
  // Space acts as on every button; Enter too, as on a link.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QToolButton::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    qsizetype lead = 0;
    while (lead < option.text.size() && option.text.at(lead) == QLatin1Char(' ')) ++lead;
    if (lead == 0 || !option.font.underline() || option.toolButtonStyle != Qt::ToolButtonTextBesideIcon) {
      painter.drawComplexControl(QStyle::CC_ToolButton, option);
      return;
    }
    option.font.setUnderline(false);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // Where the style puts the caption beside the picture: after the picture
    // and four pixels, centred in height, shifted while the button is down.
    const QFontMetrics metrics(option.font);
    QRect text = option.rect.adjusted(option.iconSize.width() + 4, 0, 0, 0);
    if (option.state & (QStyle::State_Sunken | QStyle::State_On))
      text.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                     style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    const int left = text.left() + metrics.horizontalAdvance(option.text.left(lead));
    const int baseline = text.top() + (text.height() - metrics.height()) / 2 + metrics.ascent();
    const int right = std::min(text.right(), left + metrics.horizontalAdvance(option.text.mid(lead)) - 1);
    painter.fillRect(QRect(QPoint(left, baseline + metrics.underlinePos()),
                           QPoint(right, baseline + metrics.underlinePos() + std::max(1, metrics.lineWidth()) - 1)),
                     option.palette.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  }
};

QToolButton* SpeedButton(QWidget* parent, const char* name, const QString& caption, const QString& icon,
                         const QRect& place) {
  auto* button = NewControl<TSpeedButton>(parent, name, place);
  button->setText(caption);
  button->setAccessibleName(caption.trimmed());
  button->setAutoRaise(true);
  // Reached with Tab; a click leaves the focus where it was.
  button->setFocusPolicy(Qt::TabFocus);
  button->setCursor(Qt::PointingHandCursor);
  QFont font = SongFont(12);
  font.setUnderline(true);
  button->setFont(font);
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
                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      Timer1(desktop.Timer),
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
  CentreOnScreen(this);
  Timer1.OnFire = [this](bool clockSet) {
    if (!clockSet) return Timer1Timer();
    // The ticks run just after the turns of seconds, whatever the clock did.
    FLogic->ClockMayHaveChanged();
    ScheduleMayHaveMoved();
  };
  FRows = std::make_unique<TListViewRows>(ListView1, ListModel, ListSort);
  FLogic = std::make_unique<TMainLogic>(*FRows, FDesktop.Alarms, FDesktop.Boxes, FClock, FDir);
  FLogic->OnRingSaved = [this] { ScheduleMayHaveMoved(); };
  // A snooze put off from a popup may ring before what the timer waits for.
  FSnoozes.OnChange = [this] { ScheduleMayHaveMoved(); };
  FormCreate();
}

TMainFrm::~TMainFrm() {
  // The snoozes may outlive this window.
  FSnoozes.OnChange = nullptr;
}

void TMainFrm::FormCreate() {
  SetProgramDateFormats();
  LoadSystemTimeSettings();
  const bool timeLeft = FSettings.Values().ListShowTimeLeft;
  ListModel->ShowTimeLeft(timeLeft);
  ListView1->setColumnHidden(TReminderListModel::kTimeLeftColumn, !timeLeft);
  mnuTimeLeft->setChecked(timeLeft);
  FitModeColumn();
  ApplySort();
}

void TMainFrm::ApplySort() {
  const TSettings& values = FSettings.Values();
  QHeaderView* header = ListView1->horizontalHeader();
  if (values.ListSortColumn == TSettings::kFileOrder) {
    header->setSortIndicatorShown(false);
    ListSort->sort(-1);
    return;
  }
  const Qt::SortOrder order = values.ListSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
  // Hidden, the time left sorts as the moment it counts to does.
  const int column = values.ListSortColumn == TReminderListModel::kTimeLeftColumn && !TimeLeftShown()
                         ? TReminderListModel::kRepeatColumn
                         : values.ListSortColumn;
  header->setSortIndicatorShown(true);
  header->setSortIndicator(column, order);
  ListSort->sort(column, order);
}

void TMainFrm::ListView1ColumnClick(int column) {
  TSettings values = FSettings.Values();
  values.ListSortDescending = values.ListSortColumn == column && !values.ListSortDescending;
  values.ListSortColumn = column;
  try {
    FSettings.Save(values);
  } catch (...) {
    ShowCurrentException(FDesktop.Boxes);
    return;
  }
  ApplySort();
}

bool TMainFrm::TimeLeftShown() const {
  return !ListView1->isColumnHidden(TReminderListModel::kTimeLeftColumn);
}

bool TMainFrm::TimeLeftCounting() const {
  return TimeLeftShown() && isVisible() && !isMinimized();
}

void TMainFrm::mnuTimeLeftClick(bool shown) {
  TSettings values = FSettings.Values();
  values.ListShowTimeLeft = shown;
  try {
    FSettings.Save(values);
  } catch (...) {
    mnuTimeLeft->setChecked(!shown);
    ShowCurrentException(FDesktop.Boxes);
    return;
  }
  mnuTimeLeft->setChecked(shown);
  ListModel->ShowTimeLeft(shown);
  ListView1->setColumnHidden(TReminderListModel::kTimeLeftColumn, !shown);
  WidenForTimeLeft(shown);
  FitModeColumn();
  ApplySort();
  ScheduleMayHaveMoved();
}

// The window grows by the column, as far as the screen lets it, so the other
// columns keep their room; what the screen lacks the columns give up. Turned
// off, the window gives back what it took.
void TMainFrm::WidenForTimeLeft(bool shown) {
  if (isMaximized() || isFullScreen()) return;
  const int column = TimeLeftColumnWidth();
  if (!shown) {
    const int back = FWidenedForTimeLeft >= 0 ? FWidenedForTimeLeft : column;
    FWidenedForTimeLeft = -1;
    resize(std::max(minimumWidth(), width() - back), height());
    return;
  }
  const QRect area = screen()->availableGeometry();
  const QWindow* handle = windowHandle();
  const QRect outer = handle && isVisible() ? handle->frameGeometry() : frameGeometry();
  const int frame = outer.width() - width();
  FWidenedForTimeLeft = std::clamp(area.width() - frame - width(), 0, column);
  resize(width() + FWidenedForTimeLeft, height());
  // Kept on the screen: a window near its right edge moves left by what it sticks out.
  const int overhang = outer.right() + FWidenedForTimeLeft - area.right();
  if (overhang > 0 && isVisible()) move(pos() - QPoint(overhang, 0));
}

int TMainFrm::TimeLeftColumnWidth() const {
  const QFontMetrics metrics(ListView1->font());
  constexpr int64_t kMinuteMs = 60000;
  int widest = 0;
  for (const int64_t left :
       {int64_t{-1}, int64_t{0}, (23 * 60 + 59) * kMinuteMs, (int64_t{999} * 24 + 23) * 60 * kMinuteMs})
    widest = std::max(widest, metrics.horizontalAdvance(TimeLeftText(left)));
  const int margins = 2 * (ListView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView1) + 1) + 1;
  // The head holds its word and the sort mark.
  const QHeaderView* header = ListView1->horizontalHeader();
  const int head =
      QFontMetrics(header->font())
          .horizontalAdvance(ListModel->headerData(TReminderListModel::kTimeLeftColumn, Qt::Horizontal).toString()) +
      header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) +
      4 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  return std::max(widest + margins, head);
}

// The second column is as wide as its longest text can be under the present
// time settings (a 12-hour clock adds " PM"), never narrower than designed;
// the first column gives up the difference, so both stay in view and only
// long titles are cut shorter. Measured on the widest moments rather than on
// the rows, so a rebuild formats nothing.
void TMainFrm::FitModeColumn() {
  const QFontMetrics metrics(ListView1->font());
  int widest = 0;
  for (int mode = rmOnce; mode <= rmYearly; ++mode)
    for (const int hour : {10, 22})
      widest = std::max(widest, metrics.horizontalAdvance(
                                    SecondColumnText(mode, EncodeDate(2088, 8, 28) + EncodeTime(hour, 58, 58, 0))));
  // The item's text margins, as the view's style draws them, and the grid line.
  const int margins = 2 * (ListView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView1) + 1) + 1;
  int mode = std::max(kModeColumnWidth, widest + margins);
  const int extra = std::max(0, ListView1->width() - 330);
  int title = std::max(kMinTitleColumnWidth, kTitleColumnWidth + kModeColumnWidth - mode) + extra;
  if (TimeLeftShown()) {
    // The time left takes its room from the title, then from the second
    // column, whose cut text shows whole under the mouse.
    const int left = TimeLeftColumnWidth();
    title = kTitleColumnWidth + kModeColumnWidth + extra - mode - left;
    if (title < kMinTitleColumnWidth) {
      mode = std::max(kMinTitleColumnWidth, mode - (kMinTitleColumnWidth - title));
      title = kMinTitleColumnWidth;
    }
    ListView1->setColumnWidth(TReminderListModel::kTimeLeftColumn, left);
  }
  ListView1->setColumnWidth(TReminderListModel::kTitleColumn, title);
  ListView1->setColumnWidth(TReminderListModel::kRepeatColumn, mode);
}

void TMainFrm::BuildControls() {
  setWindowTitle(QStringLiteral("Koravel"));
  setFont(SongFont(12));
  // The window and both group boxes take the window colour of the palette.
  setAutoFillBackground(true);

  GroupBox1 = new QGroupBox(tr("提醒项目"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(4, 3, 425, 182);

  ListView1 = new QTableView(GroupBox1);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setGeometry(2, 14, 330, 166);
  ListModel = new TReminderListModel(FClock, ListView1);
  ListModel->setObjectName(QStringLiteral("ListModel"));
  ListSort = new QSortFilterProxyModel(ListView1);
  ListSort->setObjectName(QStringLiteral("ListSort"));
  ListSort->setSourceModel(ListModel);
  ListSort->setSortRole(TReminderListModel::kSortRole);
  ListSort->setSortLocaleAware(true);
  ListView1->setModel(ListSort);
  ListView1->setColumnWidth(0, kTitleColumnWidth);
  ListView1->setColumnWidth(1, kModeColumnWidth);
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
  // Tab leaves the list for the buttons; the arrows move between its rows.
  ListView1->setTabKeyNavigation(false);
  ListView1->setMouseTracking(true);
  ListView1->viewport()->setAttribute(Qt::WA_Hover);
  ListView1->viewport()->setCursor(Qt::PointingHandCursor);
  ListView1->setItemDelegate(new TLinkRowDelegate(ListView1));
  ListView1->setAccessibleName(tr("提醒项目"));
  ListView1->installEventFilter(this);

  sbtnAdd = SpeedButton(GroupBox1, "sbtnAdd", tr("   添加"), QStringLiteral(":/icons/add.svg"), QRect(336, 18, 81, 22));
  sbtnEdit =
      SpeedButton(GroupBox1, "sbtnEdit", tr("   修改"), QStringLiteral(":/icons/edit.svg"), QRect(336, 46, 81, 22));
  sbtnDelete =
      SpeedButton(GroupBox1, "sbtnDelete", tr("   删除"), QStringLiteral(":/icons/delete.svg"), QRect(336, 74, 81, 22));
  sbtnAbout =
      SpeedButton(GroupBox1, "sbtnAbout", tr("   关于"), QStringLiteral(":/icons/about.svg"), QRect(336, 108, 81, 22));
  sbtnCon = SpeedButton(GroupBox1, "sbtnCon", tr("显示内容>>"), QString(), QRect(336, 153, 81, 22));
  sbtnCon->setAccessibleName(tr("显示内容"));
  sbtnDelete->installEventFilter(this);
  // The mouse acts through the release (eventFilter); Space and Enter click.
  connect(sbtnDelete, &QToolButton::clicked, this, &TMainFrm::sbtnDeleteMouseUp);

  GroupBox2 = new QGroupBox(tr("内容"), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(5, 194, 425, 74);
  Memo1 = new QPlainTextEdit(GroupBox2);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(2, 14, 421, 58);
  Memo1->setReadOnly(true);
  Memo1->setAccessibleName(tr("内容"));
  ApplyColors();

  connect(sbtnAdd, &QToolButton::clicked, this, &TMainFrm::sbtnAddClick);
  connect(sbtnEdit, &QToolButton::clicked, this, &TMainFrm::sbtnEditClick);
  connect(sbtnAbout, &QToolButton::clicked, this, &TMainFrm::sbtnAboutClick);
  connect(sbtnCon, &QToolButton::clicked, this, &TMainFrm::sbtnConClick);
  // Rebuilds are where the texts may have changed with the time settings.
  connect(ListModel, &QAbstractItemModel::modelReset, this, &TMainFrm::FitModeColumn);
  connect(ListView1, &QAbstractItemView::doubleClicked, this, &TMainFrm::ListView1DblClick);
  connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this, &TMainFrm::ListView1ColumnClick);
  connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TMainFrm::ListView1SelectItem);

  // The designed size at first, and never smaller; the size the person
  // gave it last time after that.
  setMinimumSize(kDesignedWidth, kClosedHeight - kDesignedFrame);
  resize(std::max(kDesignedWidth, FSettings.Values().WindowWidth),
         std::max(kClosedHeight - kDesignedFrame, FSettings.Values().WindowHeight));
  PlaceControls();
}

void TMainFrm::ApplyColors() {
  const QColor link = LinkColor(palette());
  const QColor pale = PaleBase(palette());
  for (QToolButton* button : {sbtnAdd, sbtnEdit, sbtnDelete, sbtnAbout, sbtnCon}) {
    QPalette buttonPalette = button->palette();
    buttonPalette.setColor(QPalette::ButtonText, link);
    button->setPalette(buttonPalette);
  }
  QPalette listPalette = ListView1->palette();
  listPalette.setColor(QPalette::Base, pale);
  listPalette.setColor(QPalette::Text, link);
  ListView1->setPalette(listPalette);
  QPalette memoPalette = Memo1->palette();
  memoPalette.setColor(QPalette::Base, pale);
  Memo1->setPalette(memoPalette);
}

void TMainFrm::BuildMenus() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  mnuShow = PopupMenu1->addAction(tr("显示主窗口"));
  mnuShow->setObjectName(QStringLiteral("mnuShow"));
  mnuEdit = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/edit.svg")), tr("修改"));
  mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
  mnuEdit->setVisible(false);
  mnuDelete = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/delete.svg")), tr("删除"));
  mnuDelete->setObjectName(QStringLiteral("mnuDelete"));
  mnuDelete->setVisible(false);
  N1 = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/add.svg")), tr("新建提醒条"));
  N1->setObjectName(QStringLiteral("N1"));
  mnuUndo = PopupMenu1->addAction(tr("撤销删除"));
  mnuUndo->setObjectName(QStringLiteral("mnuUndo"));
  mnuUndo->setShortcut(QKeySequence::Undo);
  mnuUndo->setEnabled(false);
  // Ctrl+Z works in the window, the menu closed.
  addAction(mnuUndo);
  mnuClearRung = PopupMenu1->addAction(tr("清除已提醒"));
  mnuClearRung->setObjectName(QStringLiteral("mnuClearRung"));
  N6 = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/settings.svg")), tr("设置"));
  N6->setObjectName(QStringLiteral("N6"));
  mnuTimeLeft = PopupMenu1->addAction(tr("显示剩余时间"));
  mnuTimeLeft->setObjectName(QStringLiteral("mnuTimeLeft"));
  mnuTimeLeft->setCheckable(true);
  // Over the list and its heads only; the tray's menu is the program's.
  mnuTimeLeft->setVisible(false);
  mnuExport = PopupMenu1->addAction(tr("导出…"));
  mnuExport->setObjectName(QStringLiteral("mnuExport"));
  mnuImport = PopupMenu1->addAction(tr("导入…"));
  mnuImport->setObjectName(QStringLiteral("mnuImport"));
  N2 = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/about.svg")), tr("关于"));
  N2->setObjectName(QStringLiteral("N2"));
  N4 = PopupMenu1->addSeparator();
  N4->setObjectName(QStringLiteral("N4"));
  N3 = PopupMenu1->addAction(QIcon(QStringLiteral(":/icons/exit.svg")), tr("退出"));
  N3->setObjectName(QStringLiteral("N3"));
  connect(N1, &QAction::triggered, this, &TMainFrm::sbtnAddClick);
  connect(N6, &QAction::triggered, this, &TMainFrm::N6Click);
  connect(mnuExport, &QAction::triggered, this, &TMainFrm::mnuExportClick);
  connect(mnuImport, &QAction::triggered, this, &TMainFrm::mnuImportClick);
  connect(N2, &QAction::triggered, this, &TMainFrm::sbtnAboutClick);
  connect(N3, &QAction::triggered, this, &TMainFrm::N3Click);
  connect(mnuShow, &QAction::triggered, this, &TMainFrm::RestoreFromTray);
  connect(mnuEdit, &QAction::triggered, this, &TMainFrm::sbtnEditClick);
  connect(mnuDelete, &QAction::triggered, this, &TMainFrm::DeleteAtRow);
  connect(mnuUndo, &QAction::triggered, this, &TMainFrm::mnuUndoClick);
  connect(mnuClearRung, &QAction::triggered, this, &TMainFrm::mnuClearRungClick);
  connect(mnuTimeLeft, &QAction::triggered, this, &TMainFrm::mnuTimeLeftClick);
  connect(ListView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { OpenListMenu(ListView1->viewport()->mapToGlobal(at)); });
  connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
    mnuUndo->setEnabled(FLogic->CanUndoDelete());
    mnuClearRung->setEnabled(FLogic->HasRungReminders());
  });
  connect(PopupMenu1, &QMenu::aboutToHide, mnuShow, [this] {
    mnuShow->setVisible(true);
    mnuEdit->setVisible(false);
    mnuDelete->setVisible(false);
    mnuTimeLeft->setVisible(false);
  });

  HeaderMenu = new QMenu(this);
  HeaderMenu->setObjectName(QStringLiteral("HeaderMenu"));
  HeaderMenu->addAction(mnuTimeLeft);
  QHeaderView* header = ListView1->horizontalHeader();
  header->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
    mnuTimeLeft->setVisible(true);
    HeaderMenu->popup(header->viewport()->mapToGlobal(at));
  });
  connect(HeaderMenu, &QMenu::aboutToHide, mnuTimeLeft, [this] { mnuTimeLeft->setVisible(false); });

  DeleteMenu = new QMenu(this);
  DeleteMenu->setObjectName(QStringLiteral("DeleteMenu"));
  mnuToLog = DeleteMenu->addAction(tr("删到备忘"));
  mnuToLog->setObjectName(QStringLiteral("mnuToLog"));
  N5 = DeleteMenu->addAction(tr("直接删除"));
  N5->setObjectName(QStringLiteral("N5"));
  DeleteMenu->installEventFilter(this);

  TrayIcon1 = new QSystemTrayIcon(QApplication::windowIcon(), this);
  TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
  TrayIcon1->setToolTip(QStringLiteral("Koravel"));
  TrayIcon1->setContextMenu(PopupMenu1);
  // Some notification areas send a single activation and never a double click.
  connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) RestoreFromTray();
  });
  // Shown whether or not a notification area exists now: when one appears
  // later, the icon appears in it.
  TrayIcon1->show();
}

void TMainFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  StartUp();
  // The column "还有" counts again, from now.
  if (TimeLeftShown()) ScheduleMayHaveMoved();
}

void TMainFrm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Off the screen the column needs no redrawing: the minute's look goes back to its own time.
  if (TimeLeftShown()) ScheduleMayHaveMoved();
}

void TMainFrm::StartUp() {
  if (FStarted) return;
  FStarted = true;
  FormShow();
}

void TMainFrm::StartMinimized() {
  if (FDesktop.Tray.Available())
    StartUp();
  else
    showMinimized();
}

void TMainFrm::FormShow() {
  if (FLogic->StartUp()) {
    FTimerOn = true;
    WatchDataFile();
    ScheduleMayHaveMoved();
  }
  // What the file holds that a person should know, once the timer runs.
  QTimer::singleShot(0, this, [this] { FLogic->ShowFileNotes(); });
  FStartedAt = FClock.Now();
  // Once the window is up, and without holding up the tick.
  if (!FLogic->MissedAtStartUp().empty()) QTimer::singleShot(0, this, &TMainFrm::ShowMissed);
  // Snoozes that came due while the program was not running ring now.
  RingSnoozes();
}

void TMainFrm::RingSnoozes() {
  RingDueSnoozes(FSnoozes, FDesktop.Alarms, FClock.Now());
}

void TMainFrm::ShowMissed() {
  const std::vector<TCaughtUp>& missed = FLogic->MissedAtStartUp();
  if (missed.empty()) return;
  auto* window = new TMissedFrm(this, missed, FStartedAt);
  window->show();
  window->raise();
}

namespace {
TDateTime NextSecond(const TClock& clock) {
  return JustAfterTurnOf(SecondOf(clock.Now()) + 1);
}
}  // namespace

void TMainFrm::ShowNextReminder() {
  const QString next = FLogic->NextReminderText();
  TrayIcon1->setToolTip(next.isEmpty() ? QStringLiteral("Koravel") : next);
}

void TMainFrm::ScheduleMayHaveMoved() {
  if (!FTimerOn) return;
  // Whatever re-arms the timer may have changed what rings next.
  ShowNextReminder();
  // A look at least once a minute, whatever is due: a change of the time
  // zone, which no timer reports, shows then.
  TDateTime latest = FClock.Now() + 60.0 / double(kSecondsPerDay);
  if (TimeLeftCounting()) {
    // The column "还有" counts whole minutes: the minute's look falls on
    // the turn of the minute and redraws it, so it needs no wake of its own.
    latest = JustAfterTurnOf((SecondOf(FClock.Now()) / 60 + 1) * 60);
    const int x = ListView1->columnViewportPosition(TReminderListModel::kTimeLeftColumn);
    ListView1->viewport()->update(
        QRect(x, 0, ListView1->columnWidth(TReminderListModel::kTimeLeftColumn), ListView1->viewport()->height()));
  }
  TDateTime wake = latest;
  if (const std::optional<TDateTime> due = FLogic->NextWake()) wake = std::min(wake, *due);
  // A snooze rings in the tick of its second, like a reminder.
  std::optional<TDateTime> due = FLogic->NextDue();
  if (const std::optional<TDateTime> snooze = FSnoozes.NextDue()) {
    const TDateTime ring = JustAfterTurnOf(std::max(SecondOf(*snooze), SecondOf(FClock.Now())));
    wake = std::min(wake, ring);
    due = due ? std::min(*due, ring) : ring;
  }
  if (due) FDesktop.Alarms.AlarmDueAt(*due);
  Timer1.ArmAt(wake);
}

void TMainFrm::Timer1Timer() {
  // The next second first: a box the tick raises runs its own event loop,
  // in which the tick goes on.
  if (FTimerOn) Timer1.ArmAt(NextSecond(FClock));
  if (!FLogic->Tick()) {
    FTimerOn = false;
    Timer1.Stop();
    return;
  }
  // While a ring's save waits for its popups, the timer stays armed for the
  // next second; the save looks again (OnRingSaved).
  if (!FLogic->RingSaveWaits()) ScheduleMayHaveMoved();
  RingSnoozes();
}

void TMainFrm::WatchDataFile() {
  FWatcher = new QFileSystemWatcher(this);
  const QString path = FDir.DataFilePath();
  // The folder too: a file replaced by renaming leaves the watch on the file.
  FWatcher->addPath(FDir.Dir());
  FWatcher->addPath(path);
  const QString target = QFileInfo(path).canonicalFilePath();
  if (!target.isEmpty() && target != path) FWatcher->addPath(QFileInfo(target).absolutePath());
  connect(FWatcher, &QFileSystemWatcher::fileChanged, this, &TMainFrm::DataFileChanged);
  connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, &TMainFrm::DataFileChanged);
}

void TMainFrm::DataFileChanged() {
  const QString path = FDir.DataFilePath();
  if (!FWatcher->files().contains(path) && QFileInfo::exists(path)) FWatcher->addPath(path);
  FLogic->FileMayHaveChanged();
  ScheduleMayHaveMoved();
}

void TMainFrm::ExecModal(QDialog& dialog) {
  dialog.installEventFilter(this);
  dialog.exec();
}

void TMainFrm::RaiseModalWindow() {
  QWidget* modal = QApplication::activeModalWidget();
  if (!modal || modal == this) return;
  if (modal->isMinimized()) modal->setWindowState(modal->windowState() & ~Qt::WindowMinimized);
  modal->raise();
  modal->activateWindow();
}

void TMainFrm::sbtnAddClick() {
  std::unique_ptr<TAddFrm> editor(new TAddFrm(this, FDir, FClock, FDesktop.Boxes));
  editor->FOpenMode = omAdd;
  ExecModal(*editor);
  FLogic->RefreshList(false);
  ScheduleMayHaveMoved();
}

void TMainFrm::sbtnEditClick() {
  const int row = FRows->Selected();
  if (row < 0) {
    FDesktop.Boxes.Show(tr("你没有选定要修改的提醒！"), tr("信息"), TMsgIcon::Information, TMsgButtons::Ok);
    return;
  }
  // The editor reads the reminder at the row's place in the file.
  if (!FLogic->RowStillShown(row)) {
    ScheduleMayHaveMoved();
    return;
  }
  std::unique_ptr<TAddFrm> editor(new TAddFrm(this, FDir, FClock, FDesktop.Boxes));
  editor->setWindowTitle(tr("修改提醒"));
  editor->FOpenMode = omEdit;
  editor->FEditIndex = row;
  ExecModal(*editor);
  FLogic->RefreshList(false);
  ScheduleMayHaveMoved();
}

QPoint TMainFrm::DeleteMenuPoint() const {
  // The frame as the window system reports it now. QWidget::frameGeometry()
  // keeps the frame it was last told of with a move; on a fresh start that
  // one can date from while the window manager was still building the frame
  // (1 x 1 pixels), which put the menu about 190 pixels above the button.
  const QWindow* handle = windowHandle();
  const QRect outer = handle ? handle->frameGeometry() : geometry();
  const int x = outer.left() + GroupBox1->x() + sbtnDelete->x() + 2;
  const int y = outer.top() + (outer.height() - height()) + GroupBox1->y() + sbtnDelete->y() + sbtnDelete->height() - 3;
  return QPoint(x, y);
}

void TMainFrm::sbtnDeleteMouseUp() {
  OpenDeleteMenu(DeleteMenuPoint());
}

QPoint TMainFrm::SelectedRowPoint() const {
  const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
  if (rows.isEmpty()) return ListView1->viewport()->mapToGlobal(QPoint(0, 0));
  ListView1->scrollTo(rows.first());
  return ListView1->viewport()->mapToGlobal(ListView1->visualRect(rows.first()).bottomLeft());
}

void TMainFrm::OpenListMenu(const QPoint& at) {
  // Over the list the window is showing already; over a row the menu
  // offers what the buttons do to it.
  mnuShow->setVisible(false);
  const bool onRow = FRows->Selected() >= 0;
  mnuEdit->setVisible(onRow);
  mnuDelete->setVisible(onRow);
  mnuTimeLeft->setVisible(true);
  PopupMenu1->popup(at);
}

void TMainFrm::DeleteAtRow() {
  OpenDeleteMenu(SelectedRowPoint());
}

void TMainFrm::OpenDeleteMenu(const QPoint& at) {
  if (FRows->Selected() < 0) {
    FDesktop.Boxes.Show(tr("你没有选择要删除的提醒条！"), tr("信息"), TMsgIcon::Information, TMsgButtons::Ok);
    return;
  }
  QAction* chosen = FDesktop.Menus.Popup(DeleteMenu, at);
  if (chosen == mnuToLog)
    mnuToLogClick();
  else if (chosen == N5)
    N5Click();
}

void TMainFrm::mnuToLogClick() {
  FLogic->DeleteSelected(true);
  mnuUndo->setEnabled(FLogic->CanUndoDelete());
  ScheduleMayHaveMoved();
}

void TMainFrm::N5Click() {
  FLogic->DeleteSelected(false);
  mnuUndo->setEnabled(FLogic->CanUndoDelete());
  ScheduleMayHaveMoved();
}

void TMainFrm::mnuUndoClick() {
  FLogic->UndoDelete();
  mnuUndo->setEnabled(FLogic->CanUndoDelete());
  ScheduleMayHaveMoved();
}

void TMainFrm::mnuClearRungClick() {
  const int rung = FLogic->RungCount();
  if (rung == 0) return;
  // The same choice as for one reminder: into the archive, or gone.
  QAction* chosen = FDesktop.Menus.Popup(DeleteMenu, QCursor::pos());
  if (chosen != mnuToLog && chosen != N5) return;
  const bool toArchive = chosen == mnuToLog;
  const QString question =
      tr("确实要将 %1 条已提醒的记事条").arg(rung) + (toArchive ? tr("删除到备忘录中吗?") : tr("直接删除吗?"));
  if (FDesktop.Boxes.Show(question, tr("信息"), TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes) return;
  FLogic->ClearRung(toArchive);
  ScheduleMayHaveMoved();
}

void TMainFrm::N6Click() {
  std::unique_ptr<TSetFrm> settings(
      new TSetFrm(this, FSettings, FDesktop.Sound, FDesktop.Files, FDesktop.Boxes, FSync));
  ExecModal(*settings);
}

namespace {

QString CalendarFilter() {
  return QCoreApplication::translate("TMainFrm", "iCalendar 文件 (*.ics);;所有文件 (*)");
}

TExchangeContext WindowExchange(const TDataDir& dir, const TClock& clock) {
  return TExchangeContext{dir, clock, {QTimeZone::systemTimeZoneId()}, RandomId};
}

}  // namespace

void TMainFrm::mnuExportClick() {
  const QString path = FDesktop.Files.SaveFile(this, tr("导出提醒"),
                                               QDir::home().filePath(QStringLiteral("Koravel.ics")), CalendarFilter());
  if (path.isEmpty()) return;
  try {
    const int exported = ExportFile(WindowExchange(FDir, FClock), path);
    FDesktop.Boxes.Show(tr("已导出 %1 条提醒").arg(exported), tr("信息"), TMsgIcon::Information, TMsgButtons::Ok);
  } catch (...) {
    ShowCurrentException(FDesktop.Boxes);
  }
}

void TMainFrm::mnuImportClick() {
  const QString path = FDesktop.Files.OpenFile(this, tr("导入提醒"), QDir::homePath(), CalendarFilter());
  if (path.isEmpty()) return;
  try {
    const TImportReport report = ImportFile(WindowExchange(FDir, FClock), path);
    FDesktop.Boxes.Show(ImportSummary(report), tr("信息"),
                        report.Error.isEmpty() ? TMsgIcon::Information : TMsgIcon::Error, TMsgButtons::Ok);
  } catch (...) {
    ShowCurrentException(FDesktop.Boxes);
  }
  FLogic->RefreshList(false);
  ScheduleMayHaveMoved();
}

void TMainFrm::sbtnAboutClick() {
  std::unique_ptr<TAboutFrm> about(new TAboutFrm(this, FDesktop.Links));
  ExecModal(*about);
}

void TMainFrm::SetOuterHeight(int height) {
  // The pane adds its room to whatever height the list has taken.
  const int grown = this->height() - minimumHeight();
  setMinimumHeight(height - kDesignedFrame);
  if (!isMaximized() && !isFullScreen()) resize(width(), height - kDesignedFrame + grown);
  PlaceControls();
}

bool TMainFrm::PaneOpen() const {
  return sbtnCon->text() == tr("隐藏内容<<");
}

void TMainFrm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceControls();
}

void TMainFrm::PlaceControls() {
  const int wider = std::max(0, width() - kDesignedWidth);
  const int taller = std::max(0, height() - minimumHeight());
  GroupBox1->setGeometry(4, 3, 425 + wider, 182 + taller);
  ListView1->setGeometry(2, 14, 330 + wider, 166 + taller);
  for (QToolButton* button : {sbtnAdd, sbtnEdit, sbtnDelete, sbtnAbout}) button->move(336 + wider, button->y());
  sbtnCon->move(336 + wider, 153 + taller);
  GroupBox2->setGeometry(5, 194 + taller, 425 + wider, 74);
  Memo1->setGeometry(2, 14, 421 + wider, 58);
  FitModeColumn();
}

void TMainFrm::SaveWindowSize() {
  const QSize size = isMaximized() || isFullScreen() ? normalGeometry().size() : this->size();
  const int height = size.height() - (PaneOpen() ? kOpenHeight - kClosedHeight : 0);
  const bool designed = size.width() <= kDesignedWidth && height <= kClosedHeight - kDesignedFrame;
  TSettings values = FSettings.Values();
  const int wantWidth = designed ? 0 : size.width(), wantHeight = designed ? 0 : height;
  if (values.WindowWidth == wantWidth && values.WindowHeight == wantHeight) return;
  values.WindowWidth = wantWidth;
  values.WindowHeight = wantHeight;
  try {
    FSettings.Save(values);
  } catch (...) {
    // The size is a convenience; the settings dialog says when the file cannot be written.
    qCDebug(lcDesktop) << "the window's size could not be kept in" << FSettings.Path();
  }
}

void TMainFrm::sbtnConClick() {
  if (sbtnCon->text() == tr("显示内容>>")) {
    sbtnCon->setText(tr("隐藏内容<<"));
    sbtnCon->setAccessibleName(tr("隐藏内容"));
    const int row = FRows->Selected();
    if (row >= 0) Memo1->setPlainText(FromGbk(FLogic->ReadContent(row)));
    SetOuterHeight(kOpenHeight);
  } else {
    sbtnCon->setText(tr("显示内容>>"));
    sbtnCon->setAccessibleName(tr("显示内容"));
    SetOuterHeight(kClosedHeight);
  }
}

void TMainFrm::ListView1DblClick() {
  if (FRows->Selected() >= 0) sbtnEditClick();
}

void TMainFrm::ListView1KeyDown(int key) {
  if (key == Qt::Key_Delete)
    DeleteAtRow();
  else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && FRows->Selected() >= 0)
    sbtnEditClick();
}

void TMainFrm::ListView1SelectItem() {
  const int row = FRows->Selected();
  if (row >= 0) Memo1->setPlainText(FromGbk(FLogic->ReadContent(row)));
}

void TMainFrm::N3Click() {
  FQuitting = true;
  close();
}

void TMainFrm::closeEvent(QCloseEvent* event) {
  // The close box keeps the alarms ringing: the window goes into the
  // notification area, as minimising does. Only "退出" ends the program there.
  if (!FQuitting && FDesktop.Tray.Available()) {
    event->ignore();
    HideToTray();
    return;
  }
  SaveWindowSize();
  QWidget::closeEvent(event);
  Timer1.Stop();
  FTimerOn = false;
  TrayIcon1->hide();
  emit Closed();
}

void TMainFrm::HideToTray() {
  SaveWindowSize();
  hide();
  if (FDesktop.Settings.TrayHintShown()) return;
  FDesktop.Tray.ShowMessage(*TrayIcon1, tr("Koravel 仍在运行"),
                            tr("Koravel 在通知区域继续运行，到时间照常提醒。\n"
                               "要退出，请右击这个图标，选择“退出”。"));
  FDesktop.Settings.SetTrayHintShown();
}

void TMainFrm::RestoreFromTray() {
  showNormal();
  raise();
  activateWindow();
  RaiseModalWindow();
}

void TMainFrm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimised or back, the column "还有" stops or starts counting.
  if (event->type() == QEvent::WindowStateChange && TimeLeftShown()) ScheduleMayHaveMoved();
  if (event->type() == QEvent::WindowStateChange && isMinimized() && FDesktop.Tray.Available()) {
    // Only the tray icon is left; where no notification area exists the
    // window stays minimised normally, so it can always be brought back.
    // So it does while a modal window of ours is open: that window blocks
    // the tray icon, and this minimised window is the way back to both.
    QTimer::singleShot(0, this, [this] {
      if (isMinimized() && !QApplication::activeModalWidget()) hide();
    });
  } else if (event->type() == QEvent::PaletteChange) {
    // A desktop theme changed between light and dark.
    ApplyColors();
  } else if (event->type() == QEvent::WindowStateChange && !isMinimized()) {
    // Restored: an open modal window comes back with it.
    RaiseModalWindow();
  } else if (event->type() == QEvent::LocaleChange) {
    LoadSystemTimeSettings();
    FitModeColumn();
    // The list formats its moments when drawn: draw them anew.
    ListView1->viewport()->update();
  }
}

bool TMainFrm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isMinimized() && static_cast<QWidget*>(watched)->isModal()) {
    // A modal window of ours was minimised, alone or from the notification
    // area: this window goes down with it, so restoring it brings both back.
    if (!isMinimized() || !isVisible()) showMinimized();
  } else if (watched == sbtnDelete && event->type() == QEvent::MouseButtonPress) {
    FDeletePressed = true;
  } else if (watched == sbtnDelete && event->type() == QEvent::MouseButtonRelease) {
    // The delete button acts on the release of any mouse button after a press
    // on it, wherever the release happens: the button holds the mouse from
    // the press on.
    if (FDeletePressed) {
      FDeletePressed = false;
      sbtnDelete->setDown(false);
      sbtnDeleteMouseUp();
      return true;
    }
  } else if (watched == ListView1 && event->type() == QEvent::ContextMenu &&
             static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
    // The menu key: the menu belongs to the row it acts on, wherever the mouse is.
    OpenListMenu(SelectedRowPoint());
    return true;
  } else if (watched == ListView1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    ListView1KeyDown(key);
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
  } else if (watched == DeleteMenu &&
             (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonPress)) {
    // Its items are chosen with the left button only.
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return true;
  }
  return QWidget::eventFilter(watched, event);
}
