# FindOpenCV
# ----------
#
# Finds the OpenCV modules of Debian's split development packages
# (libopencv-core-dev, libopencv-imgproc-dev, libopencv-imgcodecs-dev), which
# ship headers and libraries but no CMake package configuration.
#
#   find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)
#
# Defines the imported targets OpenCV::<component> (each module links the
# ones it builds on), OpenCV_INCLUDE_DIR, OpenCV_VERSION and OpenCV_FOUND.

set(_opencv_components ${OpenCV_FIND_COMPONENTS})
if(NOT _opencv_components)
    set(_opencv_components core)
endif()

find_path(OpenCV_INCLUDE_DIR
    NAMES opencv2/core/version.hpp
    PATH_SUFFIXES opencv4)

if(OpenCV_INCLUDE_DIR AND EXISTS "${OpenCV_INCLUDE_DIR}/opencv2/core/version.hpp")
    file(STRINGS "${OpenCV_INCLUDE_DIR}/opencv2/core/version.hpp" _opencv_version_lines
        REGEX "^#define CV_VERSION_(MAJOR|MINOR|REVISION) +[0-9]+")
    foreach(_part MAJOR MINOR REVISION)
        string(REGEX REPLACE ".*#define CV_VERSION_${_part} +([0-9]+).*" "\\1"
            _opencv_${_part} "${_opencv_version_lines}")
    endforeach()
    set(OpenCV_VERSION "${_opencv_MAJOR}.${_opencv_MINOR}.${_opencv_REVISION}")
endif()

# the modules each component builds on
set(_opencv_needs_imgproc core)
set(_opencv_needs_imgcodecs core imgproc)

foreach(_component IN LISTS _opencv_components)
    find_library(OpenCV_${_component}_LIBRARY NAMES opencv_${_component})
    if(OpenCV_${_component}_LIBRARY AND OpenCV_INCLUDE_DIR)
        set(OpenCV_${_component}_FOUND TRUE)
    else()
        set(OpenCV_${_component}_FOUND FALSE)
    endif()
    mark_as_advanced(OpenCV_${_component}_LIBRARY)
endforeach()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCV
    REQUIRED_VARS OpenCV_INCLUDE_DIR
    VERSION_VAR OpenCV_VERSION
    HANDLE_COMPONENTS)
mark_as_advanced(OpenCV_INCLUDE_DIR)

if(OpenCV_FOUND)
    foreach(_component IN LISTS _opencv_components)
        if(OpenCV_${_component}_FOUND AND NOT TARGET OpenCV::${_component})
            add_library(OpenCV::${_component} UNKNOWN IMPORTED)
            set_target_properties(OpenCV::${_component} PROPERTIES
                IMPORTED_LOCATION "${OpenCV_${_component}_LIBRARY}"
                INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIR}")
        endif()
    endforeach()
    foreach(_component IN LISTS _opencv_components)
        foreach(_need IN LISTS _opencv_needs_${_component})
            if(TARGET OpenCV::${_component} AND TARGET OpenCV::${_need})
                set_property(TARGET OpenCV::${_component} APPEND PROPERTY
                    INTERFACE_LINK_LIBRARIES OpenCV::${_need})
            endif()
        endforeach()
    endforeach()
endif()
