/*
 * Lays out the promotion tiles and the full-screen promotion, and gives each presenter component
 * the picture and label it works with. The tile template serves both the banner and the icons,
 * while the full-screen panel is put together separately because it has its own buttons for
 * accepting and closing. Panels start transparent through their CanvasGroup rather than inactive.
 */
#include "content/promo_content.h"

#include <type_traits>

#include "content/ui_kit.h"
#include "menus/bindings.h"
#include "platform/engine/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "promo/cross_promo.h"
#include "promo/promo_banner.h"
#include "promo/promo_icon.h"

namespace pitlane::content {

namespace {

// A tile: hidden (alpha 0) until its picture arrives; pressing it opens the promoted game.
template <class Presenter>
Presenter& tile(Transform& parent, const char* name, Place place, Vec2 picture_size) {
  GameObject& o = make_panel(parent, name, place, Color{0.1f, 0.12f, 0.2f, 0.9f});
  // One alpha on the group covers the tile's background, picture and title together.
  o.add_component<CanvasGroup>().alpha = 0;
  auto& presenter = o.add_component<Presenter>();
  // Half the picture's width plus 8 puts its left edge 8 units inside the tile: a 180 wide picture
  // is centred at 98.
  GameObject& picture = make_panel(o.transform(), "promoImage",
                                   Place::at({0, 0.5f}, picture_size, {picture_size.x * 0.5f + 8, 0}), Color::clear());
  // make_panel supplies an Image, but the promoted picture belongs to the RawImage added next, so
  // the Image is switched off.
  picture.get_component<Image>()->set_enabled(false);
  presenter.promoImage = picture.add_component<RawImage>();
  // The 24 is three gaps of 8: before the picture, between picture and title, and after the title.
  // For the banner, 640 - 180 - 24 = 436, so the picture spans 8 to 188 and the title 196 to 632.
  Text& title = make_label(o.transform(), "Title", "",
                           Place::at({1, 0.5f}, {place.size.x - picture_size.x - 24, 40},
                                     {-(place.size.x - picture_size.x - 24) * 0.5f - 8, 0}),
                           22, palette::kText, TextAnchor::MiddleLeft);
  // The branch not taken is dropped for each Presenter, so a type needs only its own title field;
  // a plain if would not compile.
  if constexpr (std::is_same_v<Presenter, PromoBanner>) {
    presenter.bannerText = title;
  } else {
    presenter.gameName = title;
  }
  auto& button = o.add_component<Button>();
  // The cast gives bind the class that the member pointer names, so a new Presenter has to derive
  // from PromoTile.
  bind(button, static_cast<PromoTile&>(presenter), "goPromoGame", &PromoTile::goPromoGame);
  return presenter;
}

}  // namespace

void build_main_menu_promotions(Runtime& rt, Transform& menu_canvas) {
  tile<PromoBanner>(menu_canvas, "PromoBanner", Place::at({0.5f, 0}, {640, 100}, {0, 70}), {180, 84});
  tile<PromoIcon>(menu_canvas, "PromoIcon1", Place::at({0, 0.5f}, {220, 90}, {130, 40}), {84, 84});
  tile<PromoIcon>(menu_canvas, "PromoIcon2", Place::at({1, 0.5f}, {220, 90}, {-130, 40}), {84, 84});

  // The full-screen presenter: a canvas of its own that it raises over every other one.
  GameObject& canvas = make_canvas(rt, "CrossPromoCanvas", 0);
  GameObject& promo_object = make_panel(canvas.transform(), "CrossPromo", Place::fill(), Color{0, 0, 0, 0.9f});
  promo_object.add_component<CanvasGroup>().alpha = 0;
  auto& promo = promo_object.add_component<CrossPromo>();
  Text& title = make_label(promo_object.transform(), "_t8t_title", "", Place::at({0.5f, 1}, {1000, 70}, {0, -130}), 44,
                           palette::kAccent);
  promo.txtTitle = title;
  GameObject& picture =
      make_panel(promo_object.transform(), "_promo512", Place::centre({400, 400}, {0, -25}), Color::clear());
  picture.get_component<Image>()->set_enabled(false);
  promo.imgPromo512 = picture.add_component<RawImage>();
  // At 260 wide and centred on -150 and 150, the two buttons leave 40 units between them.
  bind(make_button(promo_object.transform(), "goPromoGame", "Get it", Place::at({0.5f, 0}, {260, 70}, {-150, 60})),
       promo, "goPromoGame", &CrossPromo::goPromoGame);
  bind(make_button(promo_object.transform(), "closePromoGame", "Close", Place::at({0.5f, 0}, {260, 70}, {150, 60}),
                   palette::kButtonDark),
       promo, "closePromoGame", &CrossPromo::closePromoGame);

  // The opening button sits on the menu canvas, since the panel it opens starts out invisible.
  bind(make_button(menu_canvas, "showMivraAds", "More fun", Place::at({0, 1}, {200, 60}, {120, -125}),
                   palette::kButtonDark, 26),
       promo, "showMivraAds", &CrossPromo::showMivraAds);
}

}  // namespace pitlane::content
