#pragma once
// The game's side of the browser page (emscripten builds only; web/pre.js is the page's side).
namespace rp::web {

// Returns on the browser's next animation frame: the frame drawn so far is shown, events are
// delivered, and a hidden tab waits here until it is shown again (the browser sends no
// animation frames to it).
void waitForAnimationFrame();

// The page's device pixel ratio: pixels of the canvas to a CSS pixel (3 on many phones).
double devicePixelRatio();

}  // namespace rp::web
