# The tabbed tool bar's icons: a table {image id = icon name} over the
# Adwaita theme that GTK installs (24 x 24 PNGs, full colour so that they show
# on the bar's dark rows), copied into the "png" folder of the resources with
# the theme's licence note. An id whose icon is not installed stays without
# a picture: the bar then draws the button's label and frames alone.
set(KLANGOR_ADWAITA_DIR /usr/share/icons/Adwaita/24x24)
set(KLANGOR_TOOL_BAR_ICON_TABLE
    366=help-browser 363=preferences-system
    369=emblem-web 370=emblem-favorite 371=mail-send 372=emblem-shared
    679=document-new 680=document-open 681=document-save 683=edit-undo 684=edit-redo 685=edit-cut
    686=edit-copy 687=edit-paste 688=media-optical 689=media-record 690=system-run 691=bookmark-new
    692=audio-x-generic 693=multimedia-player 700=edit-delete 701=edit-paste 702=edit-copy
    703=document-new 704=audio-volume-high 705=media-playlist-repeat 707=audio-volume-muted 708=edit-cut
    709=list-add 710=object-flip-horizontal 711=insert-object 712=view-sort-ascending 713=audio-card
    714=document-properties 715=audio-volume-high 716=zoom-fit-best 717=zoom-out 718=multimedia-volume-control
    719=go-up 720=object-flip-horizontal 722=object-rotate-left 723=audio-volume-low 725=media-seek-forward
    726=edit-find-replace 727=audio-headphones 728=emblem-system 729=starred 730=emblem-important
    731=media-playlist-repeat 732=audio-speakers 734=view-refresh 735=x-office-document 736=x-office-document
    738=insert-text 739=go-jump 740=edit-find-replace 741=audio-speakers 742=audio-headset 743=edit-find
    744=edit-delete 745=audio-speakers 747=preferences-system 752=media-record 754=preferences-other
    755=media-playlist-shuffle 757=audio-headphones 758=media-record 759=audio-volume-medium
    760=system-software-install 761=appointment-soon 762=media-record 768=media-seek-backward
    769=help-contents 770=system-users 771=help-faq 773=help-faq 776=dialog-warning 777=application-x-addon
    778=application-x-addon 779=document-open-recent 780=edit-find 781=audio-volume-medium 782=media-optical
    783=zoom-in 786=x-office-document 787=media-playlist-shuffle 788=starred 790=media-seek-forward
    840=emblem-system 2049=help-browser 2051=system-software-install 2060=edit-find-replace 2100=audio-headset
    2101=audio-headset 2102=audio-volume-high 2135=multimedia-player 2136=audio-card 2138=edit-find-replace
    2139=starred 2143=multimedia-volume-control 315=insert-text 881=list-add)
set(KLANGOR_TOOL_BAR_ICONS)
set(KLANGOR_PNG_DIR ${CMAKE_BINARY_DIR}/resources/png)
foreach(entry ${KLANGOR_TOOL_BAR_ICON_TABLE})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 id)
  list(GET pair 1 name)
  file(GLOB found ${KLANGOR_ADWAITA_DIR}/legacy/${name}.png ${KLANGOR_ADWAITA_DIR}/*/${name}.png)
  if(found)
    list(GET found 0 source)
    add_custom_command(OUTPUT ${KLANGOR_PNG_DIR}/${id}.png
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${KLANGOR_PNG_DIR}
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${KLANGOR_PNG_DIR}/${id}.png
                       DEPENDS ${source} VERBATIM)
    list(APPEND KLANGOR_TOOL_BAR_ICONS ${KLANGOR_PNG_DIR}/${id}.png)
  endif()
endforeach()
set(KLANGOR_ADWAITA_LICENCE /usr/share/doc/adwaita-icon-theme/copyright)
if(EXISTS ${KLANGOR_ADWAITA_LICENCE})
  add_custom_command(OUTPUT ${KLANGOR_PNG_DIR}/ADWAITA-ICONS-LICENCE.txt
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${KLANGOR_PNG_DIR}
                     COMMAND ${CMAKE_COMMAND} -E copy ${KLANGOR_ADWAITA_LICENCE}
                             ${KLANGOR_PNG_DIR}/ADWAITA-ICONS-LICENCE.txt
                     DEPENDS ${KLANGOR_ADWAITA_LICENCE} VERBATIM)
  list(APPEND KLANGOR_TOOL_BAR_ICONS ${KLANGOR_PNG_DIR}/ADWAITA-ICONS-LICENCE.txt)
endif()
add_custom_target(tool_bar_icons ALL DEPENDS ${KLANGOR_TOOL_BAR_ICONS})
add_dependencies(klangor tool_bar_icons)
foreach(tests editor_tests editor_gui_tests app_tests app_gui_tests)
  if(TARGET ${tests})
    add_dependencies(${tests} tool_bar_icons) # the tests draw the bar's icons
  endif()
endforeach()
