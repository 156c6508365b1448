#pragma once

// Private to the graphics library: litehtml's callbacks (fonts, measuring, drawing, pictures,
// links) over cairo and Pango. HtmlDocument owns one per page.
#include <litehtml/litehtml.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CGImage;
class PixelBudget;

namespace gfx {

// Text is set in the DejaVu faces through the library's shared Pango context, so a page measures
// the same on every machine. Pictures come only from data: addresses inside the page; nothing
// the page links to is fetched. The drawing handle litehtml passes around is a cairo_t*.
// Not thread-safe: one page is laid out and drawn by one thread at a time.
class HtmlContainer : public litehtml::document_container {
 public:
  HtmlContainer();
  ~HtmlContainer();
  HtmlContainer(const HtmlContainer&) = delete;
  HtmlContainer& operator=(const HtmlContainer&) = delete;

  // The visible area in layout pixels: the client rectangle and the media features.
  void SetViewport(int width, int height);
  // Decoded pixels the page's pictures may hold together; set before the page is parsed, as
  // pictures are decoded while it is.
  void SetPictureBudget(std::int64_t pixels);
  // The address of the last link clicked since the previous call, if any.
  std::optional<std::string> TakeClickedLink();

  litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                 litehtml::font_style italic, unsigned int decoration,
                                 litehtml::font_metrics* fm) override;
  void delete_font(litehtml::uint_ptr hFont) override;
  int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override;
  void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                 litehtml::web_color color, const litehtml::position& pos) override;
  int pt_to_px(int pt) const override;
  int get_default_font_size() const override;
  const litehtml::tchar_t* get_default_font_name() const override;
  void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
  void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                  bool redraw_on_ready) override;
  void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                      litehtml::size& sz) override;
  void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
  void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                    const litehtml::position& draw_pos, bool root) override;
  void set_caption(const litehtml::tchar_t* caption) override;
  void set_base_url(const litehtml::tchar_t* base_url) override;
  void link(const std::shared_ptr<litehtml::document>& doc,
            const litehtml::element::ptr& el) override;
  void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr& el) override;
  void set_cursor(const litehtml::tchar_t* cursor) override;
  void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
  void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                  litehtml::tstring& baseurl) override;
  void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& bdr_radius,
                bool valid_x, bool valid_y) override;
  void del_clip() override;
  void get_client_rect(litehtml::position& client) const override;
  std::shared_ptr<litehtml::element> create_element(
      const litehtml::tchar_t* tag_name, const litehtml::string_map& attributes,
      const std::shared_ptr<litehtml::document>& doc) override;
  void get_media_features(litehtml::media_features& media) const override;
  void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

 private:
  struct Font;
  // Opens a drawing step on the cairo context: saved state with the open clips applied.
  void BeginDrawing(litehtml::uint_ptr hdc) const;

  int viewportWidth_ = 0;
  int viewportHeight_ = 0;
  std::vector<litehtml::position> clips_;
  // A picture past the page's budget is not decoded: it keeps the size its header declares, so
  // the page lays out as with it, and draws as an empty box.
  struct Picture {
    std::shared_ptr<CGImage> image;
    int width = 0, height = 0;
  };
  std::shared_ptr<PixelBudget> pictureBudget_;
  // By address; no image for one that is no picture, not inside the page, or past the budget.
  std::map<std::string, Picture> images_;
  std::optional<std::string> clickedLink_;
};

}  // namespace gfx
