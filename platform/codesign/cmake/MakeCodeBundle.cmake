# Script mode (cmake -P): makes one application bundle for pelloray_code_bundle.
# Inputs: BUNDLE NAME IDENTIFIER ENTITLEMENTS UNSIGNED TAMPERED MAKE_MACHO CODESIGN.
file(REMOVE_RECURSE "${BUNDLE}")
file(MAKE_DIRECTORY "${BUNDLE}/Contents/MacOS" "${BUNDLE}/Contents/Resources")
file(WRITE "${BUNDLE}/Contents/Info.plist" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
	<key>CFBundleExecutable</key>
	<string>${NAME}</string>
	<key>CFBundleIdentifier</key>
	<string>${IDENTIFIER}</string>
	<key>CFBundleName</key>
	<string>${NAME}</string>
	<key>CFBundlePackageType</key>
	<string>APPL</string>
	<key>CFBundleShortVersionString</key>
	<string>1.0</string>
</dict>
</plist>
")
file(WRITE "${BUNDLE}/Contents/Resources/Readme.txt" "${NAME} is a demonstration bundle.\n")

execute_process(COMMAND "${MAKE_MACHO}" --arch x86_64 --arch arm64 "${BUNDLE}/Contents/MacOS/${NAME}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make-macho failed for ${BUNDLE}")
endif()

if(NOT UNSIGNED)
  set(arguments --sign - --identifier "${IDENTIFIER}")
  if(ENTITLEMENTS)
    list(APPEND arguments --entitlements "${ENTITLEMENTS}")
  endif()
  execute_process(COMMAND "${CODESIGN}" ${arguments} "${BUNDLE}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "codesign failed for ${BUNDLE}")
  endif()
endif()

if(TAMPERED)
  # One byte of a sealed resource changes after signing: the seal no longer holds.
  file(WRITE "${BUNDLE}/Contents/Resources/Readme.txt" "${NAME} is a demonstration bundle!\n")
endif()
