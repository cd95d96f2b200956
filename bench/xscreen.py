"""Reads pixels of the X display straight from the server (libX11 through
ctypes), fast enough to watch for a window's first paint while a program
starts."""
import ctypes
import ctypes.util
import os

_x11 = ctypes.CDLL(ctypes.util.find_library('X11') or 'libX11.so.6')
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.c_void_p
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XFree.argtypes = [ctypes.c_void_p]
# The loaded library, for callers that declare more of its functions.
X11 = _x11
_x11.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
_x11.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

_ALL_PLANES = ctypes.c_ulong(-1).value
_Z_PIXMAP = 2


class _XImageFuncs(ctypes.Structure):
    _fields_ = [('create_image', ctypes.c_void_p), ('destroy_image', ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class _XImageHead(ctypes.Structure):
    # Only the fields up to the function table are read; their layout is Xlib's.
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int), ('format', ctypes.c_int),
                ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int), ('bitmap_unit', ctypes.c_int),
                ('bitmap_bit_order', ctypes.c_int), ('bitmap_pad', ctypes.c_int), ('depth', ctypes.c_int),
                ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int), ('red_mask', ctypes.c_ulong),
                ('green_mask', ctypes.c_ulong), ('blue_mask', ctypes.c_ulong), ('obdata', ctypes.c_void_p),
                ('f', _XImageFuncs)]


class Screen:
    def __init__(self, display=None):
        name = (display or os.environ['DISPLAY']).encode()
        self._display = _x11.XOpenDisplay(name)
        if not self._display:
            raise RuntimeError('cannot open display %s' % name)
        self._root = _x11.XDefaultRootWindow(self._display)

    def close(self):
        _x11.XCloseDisplay(self._display)

    def fill_root(self, rgb):
        """Paints the bare screen (the root window) in a 24-bit colour."""
        r, g, b = rgb
        _x11.XSetWindowBackground(self._display, self._root, (r << 16) | (g << 8) | b)
        _x11.XClearWindow(self._display, self._root)
        _x11.XSync(self._display, 0)

    def region(self, x, y, width, height):
        """The pixels of a rectangle as rows of (r, g, b), read in one request."""
        image = _x11.XGetImage(self._display, self._root, x, y, width, height, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return None
        try:
            head = _XImageHead.from_address(image)
            if head.bits_per_pixel != 32:
                raise RuntimeError('expected a 24-bit display stored in 32 bits per pixel')
            data = ctypes.string_at(head.data, head.bytes_per_line * height)
            rows = []
            for j in range(height):
                line = data[j * head.bytes_per_line:j * head.bytes_per_line + 4 * width]
                rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, 4 * width, 4)])
            return rows
        finally:
            _XImageHead.from_address(image).f.destroy_image(image)

    def only_greys(self, x, y, width, height, levels):
        """Whether every pixel of a rectangle is a grey of the given levels
        (0 black, 255 white), read in one request and compared as bytes, so
        that a watch for a first line can look every fraction of a millisecond."""
        image = _x11.XGetImage(self._display, self._root, x, y, width, height, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return True
        try:
            head = _XImageHead.from_address(image)
            if head.bits_per_pixel != 32:
                raise RuntimeError('expected a 24-bit display stored in 32 bits per pixel')
            line = head.bytes_per_line
            data = ctypes.string_at(head.data, line * height)
        finally:
            _XImageHead.from_address(image).f.destroy_image(image)
        if line != 4 * width:
            data = b''.join(data[j * line:j * line + 4 * width] for j in range(height))
        blue, green, red = data[0::4], data[1::4], data[2::4]
        return blue == green == red and not blue.translate(None, bytes(levels))

    def pixel(self, x, y):
        rows = self.region(x, y, 1, 1)
        return rows[0][0] if rows else None
