// Runs before the program: fontconfig finds the preloaded configuration through its environment.
Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  ENV.FONTCONFIG_FILE = "/fonts/fonts.conf";
});
