// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/alarmview.h"

#include <gtest/gtest.h>

#include <vector>

#include "testutil.h"

namespace {

TEST(AlarmView, SnoozeSpansInMinutesOrWholeHours) {
  // Each row: minutes, text.
  const struct {
    int minutes;
    const char* want;
  } kCases[] = {{1, "1 分钟"},  {5, "5 分钟"},   {10, "10 分钟"}, {30, "30 分钟"},
                {60, "1 小时"}, {90, "90 分钟"}, {120, "2 小时"}, {1440, "24 小时"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.minutes);
    EXPECT_EQ(QString::fromUtf8(c.want), SnoozeSpanText(c.minutes));
  }
}

TEST(AlarmView, DueTextShowsTheDateOnlyForAnotherDay) {
  // Each row: due, now, text.
  const struct {
    const char* due;
    const char* now;
    const char* want;
  } kCases[] = {
      {"2003-06-01 10:00:00", "2003-06-01 10:00:00.005", "到期：10:00:00"},
      {"2003-06-01 00:00:00", "2003-06-01 23:59:59.000", "到期：00:00:00"},
      {"2003-05-31 23:59:59", "2003-06-01 00:00:00.200", "到期：2003-05-31 23:59:59"},
      {"2002-06-01 10:00:00", "2003-06-01 10:00:00.000", "到期：2002-06-01 10:00:00"},
      {"2003-06-02 08:00:00", "2003-06-01 10:00:00.000", "到期：2003-06-02 08:00:00"},
  };
  const TFormatSettings saved = FormatSettings();
  SetProgramDateFormats();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.due);
    EXPECT_EQ(QString(c.want), DueText(Moment(c.due), Moment(c.now)));
    EXPECT_EQ(QString(c.want).mid(3), DueMomentText(Moment(c.due), Moment(c.now)));
  }
  FormatSettings() = saved;
}

TEST(AlarmView, ASinglePopupOpensAtTheCentreOfTheFreeArea) {
  const QSize popup(203, 201);
  // Each row: area, place.
  const struct {
    QRect area;
    QPoint want;
  } kCases[] = {
      {QRect(0, 0, 800, 800), QPoint(298, 299)},
      // Below a panel at the top of the screen.
      {QRect(0, 24, 1024, 744), QPoint(410, 295)},
      {QRect(1024, 0, 1280, 1024), QPoint(1024 + 538, 411)},
      // A screen smaller than the popup: its top left corner stays in sight.
      {QRect(0, 0, 150, 150), QPoint(0, 0)},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, CascadePlace(std::nullopt, c.area, popup));
}

TEST(AlarmView, PopupsCascadeAndWrapAtTheAreasEdges) {
  const QSize popup(203, 201);
  const QRect area(0, 24, 1024, 744);  // the top-left corner may go to x 821, y 567
  // Each row: the last place, the next.
  const struct {
    QPoint last;
    QPoint want;
  } kCases[] = {
      {QPoint(410, 295), QPoint(438, 323)},
      {QPoint(600, 550), QPoint(628, 24)},  // the bottom is reached: back to the top
      {QPoint(800, 300), QPoint(0, 328)},   // the right edge: back to the left
      {QPoint(810, 560), QPoint(0, 24)},
      {QPoint(793, 539), QPoint(821, 567)},  // just fits
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.last.x());
    EXPECT_EQ(c.want, CascadePlace(c.last, area, popup));
  }
}

TEST(AlarmView, TwentyPopupsStayInTheAreaAndEachShowsItsTitleLine) {
  const QSize popup(203, 201);
  for (const QRect& area : {QRect(0, 0, 800, 800), QRect(0, 24, 1024, 744), QRect(0, 0, 640, 480)}) {
    SCOPED_TRACE(area.width());
    std::vector<QRect> places;
    std::optional<QPoint> last;
    for (int i = 0; i < 20; ++i) {
      last = CascadePlace(last, area, popup);
      const QRect place(*last, popup);
      EXPECT_TRUE(area.contains(place)) << i;
      places.push_back(place);
    }
    // The title line (the top 28 pixels) of each is not covered whole by any
    // popup opened after it.
    for (size_t i = 0; i < places.size(); ++i) {
      const QRect title(places[i].topLeft(), QSize(popup.width(), kCascadeStep));
      for (size_t j = i + 1; j < places.size(); ++j) EXPECT_FALSE(places[j].contains(title)) << i << " under " << j;
    }
  }
}

}  // namespace
