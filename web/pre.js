// Runs before the program: its environment. fontconfig finds the preloaded configuration; SDL's keyboard
// handler listens on the program's part of the page alone (index.html lets only Escape through to it), not
// on the whole window, so that keys pressed anywhere else stay the page's.
Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  ENV.FONTCONFIG_FILE = "/fonts/fonts.conf";
  ENV.SDL_EMSCRIPTEN_KEYBOARD_ELEMENT = "#program";
});
