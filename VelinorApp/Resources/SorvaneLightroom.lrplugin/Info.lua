-- The plug-in's description as Lightroom Classic reads it. This copy carries
-- what the installer and Lightroom need to know of it: its identity and
-- version. Lightroom Classic does not run on Linux.
return {
  LrSdkVersion = 10.0,
  LrSdkMinimumVersion = 6.0,
  LrToolkitIdentifier = "com.ferrowind.sorvanelightroom",
  LrPluginName = "Sorvane for Lightroom",
  VERSION = { major = 1, minor = 0, revision = 0, build = 0 },
}
