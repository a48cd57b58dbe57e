// The look of the shell's own windows (the soft-key bar's pop-ups and the
// message boxes) on a screen drawn at a factor (the doubled 480 x 640 screen,
// a larger window): every item, separator, frame, margin and button exactly
// that many times its size on the small screen. Sizes are worked out
// in the small screen's font and multiplied, and the pop-ups and buttons are drawn
// as on the small screen through a painter scaled by the screen's scale, so
// their parts line up to the pixel at both sizes.
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <map>
#include <memory>
#include <type_traits>

#include "platform/qt/platform_qt.h"

namespace {

class ShellStyle : public QProxyStyle {
 private:
  // The option as on the small screen: its rectangle and font divided by the scale.
  template <typename Option>
  void ToSmall(Option* small) const {
    small->rect = QRect(small->rect.topLeft() / scale_, small->rect.size() / scale_);
    if constexpr (std::is_same_v<Option, QStyleOptionMenuItem>) {
      small->font = SystemFontAt(1);
      small->menuRect = QRect(small->menuRect.topLeft() / scale_, small->menuRect.size() / scale_);
    }
    small->fontMetrics = QFontMetrics(SystemFontAt(1));
  }

  // Runs work with the base style answering as on the small screen.
  template <typename Work>
  auto Small(Work work) const {
    ++small_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{small_};
    return work();
  }

  // Shared, which deletes the option as the kind it was made (an option's
  // destructor is not virtual).
  std::shared_ptr<QStyleOption> SmallOption(const QStyleOption* option) const {
    if (!option) return nullptr;
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
      auto small = std::make_shared<QStyleOptionMenuItem>(*item);
      ToSmall(small.get());
      return small;
    }
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
      auto small = std::make_shared<QStyleOptionButton>(*button);
      ToSmall(small.get());
      return small;
    }
    if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
      auto small = std::make_shared<QStyleOptionFrame>(*frame);
      ToSmall(small.get());
      small->lineWidth = frame->lineWidth / scale_;
      small->midLineWidth = frame->midLineWidth / scale_;
      return small;
    }
    auto small = std::make_shared<QStyleOption>(*option);
    ToSmall(small.get());
    return small;
  }

  // A panel or frame (no text): drawn at the small size and each of its pixels
  // made scale x scale, so its lines are exactly scale times as thick.
  template <typename Draw>
  void DrawBlownUp(QPainter* painter, const QStyleOption* option, Draw draw) const {
    std::shared_ptr<QStyleOption> small = SmallOption(option);
    if (small->rect.isEmpty()) return;
    QImage image(small->rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.translate(-small->rect.topLeft());
      Small([&] { draw(small.get(), &p); });
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(QRect(small->rect.topLeft() * scale_, small->rect.size() * scale_), image);
    painter->restore();
  }

  template <typename Draw>
  void DrawSmall(QPainter* painter, const QStyleOption* option, Draw draw) const {
    std::shared_ptr<QStyleOption> small = SmallOption(option);
    painter->save();
    painter->scale(scale_, scale_);
    painter->setFont(SystemFontAt(1));  // labels drawn in the painter's font
    Small([&] { draw(small.get()); });
    painter->restore();
  }


 public:
  explicit ShellStyle(int scale) : scale_(scale) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    // Inside a size worked out or a part drawn at the small screen's size, the
    // base style's own questions get the small screen's answers.
    if (small_ > 0) return QProxyStyle::pixelMetric(metric, option, widget);
    const int base = Small([&] {
      return QProxyStyle::pixelMetric(metric, SmallOption(option).get(), widget);
    });
    switch (metric) {
      case PM_MenuHMargin:
      case PM_MenuVMargin:
      case PM_MenuPanelWidth:
      case PM_MenuDesktopFrameWidth:
      case PM_LayoutLeftMargin:
      case PM_LayoutTopMargin:
      case PM_LayoutRightMargin:
      case PM_LayoutBottomMargin:
      case PM_LayoutHorizontalSpacing:
      case PM_LayoutVerticalSpacing:
      case PM_MessageBoxIconSize:
      case PM_ButtonMargin:
      case PM_ButtonDefaultIndicator:
      case PM_DefaultFrameWidth:
        return base > 0 ? base * scale_ : base;
      default:
        return base;
    }
  }

  int layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                    Qt::Orientation orientation, const QStyleOption* option,
                    const QWidget* widget) const override {
    if (small_ > 0)
      return QProxyStyle::layoutSpacing(control1, control2, orientation, option, widget);
    const int base = Small([&] {
      return QProxyStyle::layoutSpacing(control1, control2, orientation,
                                        SmallOption(option).get(), widget);
    });
    return base > 0 ? base * scale_ : base;
  }

  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    if (small_ > 0) return QProxyStyle::sizeFromContents(type, option, size, widget);
    switch (type) {
      case CT_MenuItem:
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
          QStyleOptionMenuItem small = *item;
          ToSmall(&small);
          // What the pop-up measures, in the small screen's font.
          QSize contents(2, 2);  // a separator's
          if (item->menuItemType != QStyleOptionMenuItem::Separator) {
            const QFontMetrics fm = small.fontMetrics;
            const QString text = item->text.left(item->text.indexOf(u'\t'));
            contents = QSize(
                fm.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, text).width(),
                fm.height());
          }
          small.maxIconWidth = item->maxIconWidth / scale_;
          small.reservedShortcutWidth = item->reservedShortcutWidth / scale_;
          return Small([&] {
                   return QProxyStyle::sizeFromContents(type, &small, contents, widget);
                 }) *
                 scale_;
        }
        break;
      case CT_PushButton:
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
          QStyleOptionButton small = *button;
          ToSmall(&small);
          const QSize contents = small.fontMetrics.size(Qt::TextShowMnemonic, button->text);
          return Small([&] {
                   return QProxyStyle::sizeFromContents(type, &small, contents, widget);
                 }) *
                 scale_;
        }
        break;
      case CT_Menu:
        return Small([&] {
                 return QProxyStyle::sizeFromContents(type, SmallOption(option).get(),
                                                      size / scale_, widget);
               }) *
               scale_;
      default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_MenuEmptyArea) {
      DrawBlownUp(painter, option, [&](const QStyleOption* small, QPainter* p) {
        QProxyStyle::drawControl(element, small, p, widget);
      });
      return;
    }
    if (element == CE_MenuItem || element == CE_PushButton) {
      DrawSmall(painter, option, [&](const QStyleOption* small) {
        QProxyStyle::drawControl(element, small, painter, widget);
      });
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
      DrawBlownUp(painter, option, [&](const QStyleOption* small, QPainter* p) {
        QProxyStyle::drawPrimitive(element, small, p, widget);
      });
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

 private:
  int scale_;
  mutable int small_ = 0;  // depth of work done at the small screen's size
};

}  // namespace

QStyle* ShellStyleAt(int scale) {
  if (scale <= 1) return nullptr;  // the application's own style, as it stands
  // One for each scale a window has been drawn at; they go with the application.
  static std::map<int, QPointer<ShellStyle>> styles;
  QPointer<ShellStyle>& style = styles[scale];
  if (!style) {
    style = new ShellStyle(scale);
    style->setParent(qApp);
  }
  return style.data();
}

namespace {

// The scroll bar of a text box: the toolkit's arrows, a pale track and a darker
// thumb, so the thumb (where the shown part lies) reads as the thumb. The
// desktop style's own thumb can be lighter than its track, which reads the
// other way round.
class TextScrollBarLook : public QProxyStyle {
 public:
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    QStyleOptionSlider arrows = *bar;
    arrows.subControls = bar->subControls & (SC_ScrollBarAddLine | SC_ScrollBarSubLine);
    QProxyStyle::drawComplexControl(control, &arrows, painter, widget);
    const QRect track = subControlRect(control, bar, SC_ScrollBarGroove, widget);
    const QRect thumb = subControlRect(control, bar, SC_ScrollBarSlider, widget);
    const QPalette& palette = bar->palette;
    painter->save();
    painter->fillRect(track, palette.color(QPalette::Base));
    if (bar->maximum > bar->minimum && thumb.isValid()) {
      const bool enabled = bar->state & State_Enabled;
      painter->fillRect(thumb, palette.color(enabled ? QPalette::Dark : QPalette::Mid));
      painter->setPen(palette.color(QPalette::Shadow));
      painter->drawRect(thumb.adjusted(0, 0, -1, -1));
    }
    painter->restore();
  }
};

}  // namespace

QStyle* TextScrollBarStyle() {
  static TextScrollBarLook* style = nullptr;
  if (!style) {
    style = new TextScrollBarLook;
    style->setParent(qApp);  // goes with the application
  }
  return style;
}
