#pragma once

// A person at the desktop window: events pushed into SDL's queue as the window system would
// deliver them, each step ending at the host's idle signal (RunUntilIdle returning), and the
// window's shown pixels read back. The suite's Xvfb is started in DesktopHostTest.cpp.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "graphics/CGColor.h"
#include "graphics/CGContext.h"
#include "ui/DesktopHost.h"
#include "ui/UIWindow.h"

template <class Base>
class DesktopFixture : public Base {
 protected:
  void TearDown() override {
    host_.reset();
    Base::TearDown();
  }

  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void Button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  void Move(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  void Click(int x, int y) {
    Button(SDL_MOUSEBUTTONDOWN, x, y);
    Button(SDL_MOUSEBUTTONUP, x, y);
    host_->RunUntilIdle();
  }
  // Wheel notches at (x, y), away from the person positive, with Ctrl held or not.
  void Wheel(int x, int y, int notches, bool ctrl) {
    SDL_SetModState(ctrl ? KMOD_LCTRL : KMOD_NONE);
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    Push(e);
    host_->RunUntilIdle();
    SDL_SetModState(KMOD_NONE);
  }
  void Type(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    Push(e);
    host_->RunUntilIdle();
  }
  void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    Push(e);
    host_->RunUntilIdle();
  }
  // How many pixels of a window rectangle the window shows differently from `before`.
  int ChangedPixels(const std::vector<CGColor>& before, int x, int y, int w, int h) {
    int changed = 0;
    for (int i = 0; i < w * h; ++i)
      changed += !(host_->ShownPixelAt(x + i % w, y + i / w) == before[i]);
    return changed;
  }
  // Two colours no further apart than smoothing at a part-pixel shift makes them.
  static bool Alike(const CGColor& a, const CGColor& b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue) <=
           0.05;
  }
  // How many pixels of a window rectangle the window shows unlike `pixels`.
  int UnlikeShown(const std::vector<CGColor>& pixels, int x, int y, int w, int h) {
    int differing = 0;
    for (int i = 0; i < w * h; ++i)
      differing += !Alike(pixels[i], host_->ShownPixelAt(x + i % w, y + i / w));
    return differing;
  }
  std::vector<CGColor> Shown(int x, int y, int w, int h) {
    std::vector<CGColor> pixels;
    for (int i = 0; i < w * h; ++i) pixels.push_back(host_->ShownPixelAt(x + i % w, y + i / w));
    return pixels;
  }

  // How many pixels of a window rectangle the window shows otherwise than `window` draws them.
  int ShownUnlikeDrawing(UIWindow& window, int x, int y, int w, int h) {
    auto drawn = window.renderBitmap();
    std::vector<CGColor> pixels;
    for (int i = 0; i < w * h; ++i) pixels.push_back(drawn->PixelAt(x + i % w, y + i / w));
    return UnlikeShown(pixels, x, y, w, h);
  }

  std::unique_ptr<ui::DesktopHost> host_;
};
