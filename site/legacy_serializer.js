// Writes the body's live DOM in the legacy serialisation that the page rewriting searches:
// attributes unquoted where that is unambiguous, boolean attributes bare, and on input
// elements type, value and name last, with the value the field holds now. Runs in an
// isolated world, so page scripts cannot change what it reports. Stamps the document with a
// token so that a later write-back can tell it is still the same document.
(function (token) {
    'use strict';
    var VOID = ['area', 'base', 'basefont', 'bgsound', 'br', 'col', 'embed', 'frame', 'hr',
                'img', 'input', 'keygen', 'link', 'meta', 'param', 'source', 'track', 'wbr'];
    var RAW = ['script', 'style', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript',
               'plaintext'];
    var BOOLEAN = ['allowfullscreen', 'async', 'autofocus', 'autoplay', 'checked', 'compact',
                   'controls', 'declare', 'default', 'defer', 'disabled', 'formnovalidate',
                   'hidden', 'ismap', 'itemscope', 'loop', 'multiple', 'muted', 'nohref',
                   'noresize', 'noshade', 'novalidate', 'nowrap', 'open', 'readonly',
                   'required', 'reversed', 'selected'];
    var LAST_ON_INPUT = ['type', 'value', 'name'];

    function has(list, name) { return list.indexOf(name) >= 0; }

    function escapeText(s) {
        return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
                .replace(/\u00a0/g, '&nbsp;');
    }

    function attribute(name, value) {
        if (has(BOOLEAN, name))
            return ' ' + name;
        if (value === '')
            return ' ' + name + '=""';
        var escaped = value.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;');
        if (/[\s"'=<>`]/.test(value))
            return ' ' + name + '="' + escaped.replace(/"/g, '&quot;') + '"';
        return ' ' + name + '=' + escaped;
    }

    function element(el, out) {
        var tag = el.localName;
        out.push('<' + tag);
        var isInput = tag === 'input';
        for (var i = 0; i < el.attributes.length; ++i) {
            var a = el.attributes[i];
            if (isInput && has(LAST_ON_INPUT, a.name))
                continue;
            out.push(attribute(a.name, a.value));
        }
        if (isInput) {
            if (el.hasAttribute('type'))
                out.push(attribute('type', el.getAttribute('type')));
            var live = el.value;
            if (el.hasAttribute('value') || live !== '')
                out.push(attribute('value', live));
            if (el.hasAttribute('name'))
                out.push(attribute('name', el.getAttribute('name')));
        }
        out.push('>');
        if (has(VOID, tag))
            return;
        var content = tag === 'template' ? el.content : el;
        if (has(RAW, tag)) {
            out.push(el.textContent);
        } else {
            for (var c = content.firstChild; c; c = c.nextSibling)
                node(c, out);
        }
        out.push('</' + tag + '>');
    }

    function node(n, out) {
        switch (n.nodeType) {
        case Node.ELEMENT_NODE:
            element(n, out);
            break;
        case Node.TEXT_NODE:
            out.push(escapeText(n.data));
            break;
        case Node.COMMENT_NODE:
            out.push('<!--' + n.data + '-->');
            break;
        default:
            break;
        }
    }

    var body = document.body;
    if (!body)
        return null;
    window.__marlwickReadToken = token;
    var out = [];
    for (var c = body.firstChild; c; c = c.nextSibling)
        node(c, out);
    return out.join('');
})
