// The page side of the browser pane, in an isolated world (page scripts cannot see or change
// it), defined once per document:
//
// read(token, withTags) writes the body's live DOM in the legacy serialisation that the page
// rewriting searches: attributes unquoted where that is unambiguous, boolean attributes bare,
// and on input elements type, value and name last, with the value the field holds now. It
// stamps the document with the token, so that a later write can tell it is still the same
// document, and keeps where each start tag stands in the text. With `withTags` it answers
// [text, tags]: `tags` lists, for every element in the order of the text, where its start
// tag and each of its attributes stand in the text, as the rewriting takes them (numbers
// joined by ","; for each tag the position of its "<", the number of its attributes, for
// each attribute the start and end of its name and the end of its value (the end of its
// name when it has none), then the position behind the ">"; each position as its distance
// from the one before). So the rewriting edits only where the engine has a start tag.
//
// apply(token, edits, texts) changes the document read with that token, touching only the
// elements whose start tags the edits fall in: each gets the attributes its new start tag
// parses to, read where the element stands (in SVG or MathML for their elements); every other
// node, and each field's form, stays as it is. What the whole write does to every form field
// (values, checks and choices back to what their markup says) is done too. `edits` is flat:
// from, to, index into `texts`, ... with positions in the text read, ascending. Answers
// "done", "stale" (not the document read, or already written) or "whole" (an edit reaches
// beyond a start tag, or a new tag parses to another element; then nothing was changed).
//
// whole(token, html) writes `html` into the body, each field staying in the form it belonged
// to where the parse would move it (a form inside a table keeps no fields of its own when
// parsed again): such a field is tied to its form by the form attribute, through the form's
// own id, or one that nothing in the page uses when the form has none. A page's ids are
// never changed: a field whose form has an id that an earlier element also has cannot be
// tied and stays where the parse puts it.
//
// After either write, in the same turn, each select takes its chosen option's background
// (highlightSelects): the engine paints no option background on a closed select.
//
// highlightSelects(token) gives each select of the document read with that token whose chosen
// option has a background of its own that background, and keeps it following the choice.
//
// emptyBody() tells whether the document has no body or only an empty one.
(function () {
    'use strict';
    if (window.__marlwick)
        return window.__marlwick;

    function setOf(names) {
        var set = Object.create(null);
        for (var i = 0; i < names.length; ++i)
            set[names[i]] = true;
        return set;
    }
    var VOID = setOf(['area', 'base', 'basefont', 'bgsound', 'br', 'col', 'embed', 'frame', 'hr',
                      'img', 'input', 'keygen', 'link', 'meta', 'param', 'source', 'track', 'wbr']);
    var RAW = setOf(['script', 'style', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript',
                     'plaintext']);
    var BOOLEAN = setOf(['allowfullscreen', 'async', 'autofocus', 'autoplay', 'checked', 'compact',
                         'controls', 'declare', 'default', 'defer', 'disabled', 'formnovalidate',
                         'hidden', 'ismap', 'itemscope', 'loop', 'multiple', 'muted', 'nohref',
                         'noresize', 'noshade', 'novalidate', 'nowrap', 'open', 'readonly',
                         'required', 'reversed', 'selected']);
    // A text's first line break right after these start tags is dropped when parsed.
    var LEADING_NEWLINE = setOf(['pre', 'listing', 'textarea']);
    var HTML_NS = 'http://www.w3.org/1999/xhtml';
    var SVG_NS = 'http://www.w3.org/2000/svg';
    var MATHML_NS = 'http://www.w3.org/1998/Math/MathML';

    var TEXT_SPECIAL = /[&<>\u00a0]/;
    var VALUE_SPECIAL = /[&\u00a0]/;
    var NEEDS_QUOTES = /[\s"'=<>`]/;

    function escapeText(s) {
        if (!TEXT_SPECIAL.test(s))
            return s;
        return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
                .replace(/\u00a0/g, '&nbsp;');
    }

    // The start tag being written, and where each of its attributes' name and value end
    // stand in it: name start, name end, value end, ...
    var tagText = '', spans = [];

    // Adds an attribute to `tagText`. Also says, through `lossy`, when parsing the result
    // gives another value than `value`.
    var lossy = false;
    function attribute(name, value) {
        var from = tagText.length + 1;
        if (BOOLEAN[name] === true) {
            if (value !== '')
                lossy = true;
            tagText += ' ' + name;
        } else if (value === '') {
            tagText += ' ' + name + '=""';
        } else {
            var escaped = VALUE_SPECIAL.test(value)
                ? value.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;') : value;
            if (NEEDS_QUOTES.test(value))
                tagText += ' ' + name + '="' + escaped.replace(/"/g, '&quot;') + '"';
            else
                tagText += ' ' + name + '=' + escaped;
        }
        spans.push(from, from + name.length, tagText.length);
    }

    var last = null;

    function read(token, withTags) {
        var body = document.body;
        if (!body)
            return null;
        // Pieces joined once at the end, which leaves one flat string to hand over.
        var parts = [], length = 0;
        function emit(piece) {
            parts.push(piece);
            length += piece.length;
        }
        var starts = [], ends = [], elements = [];
        var tags = [], lastPosition = 0; // the list for the rewriting
        function position(p) {
            tags.push(p - lastPosition);
            lastPosition = p;
        }
        var reparsed = []; // elements whose attributes the whole write would change
        var liveValues = []; // index, value: inputs whose value written is not their attribute

        function element(el) {
            var tag = el.localName;
            // Only HTML elements are void or keep their text raw: in SVG or MathML a style or
            // script holds text like any other element.
            var html = el.namespaceURI === HTML_NS;
            // A form inside another form comes from misnested markup: the parse would drop it
            // unless the outer form is closed first, which leaves the outer one's content open.
            if (html && tag === 'form' && el.parentElement && el.parentElement.localName !== 'form' &&
                el.parentElement.closest('form'))
                emit('</form>');
            var start = length;
            lossy = false;
            tagText = '<' + tag;
            spans.length = 0;
            // Names and values as strings: the attribute nodes themselves are never created.
            var names = el.getAttributeNames();
            if (tag === 'input') {
                for (var i = 0; i < names.length; ++i) {
                    var name = names[i];
                    if (name !== 'type' && name !== 'value' && name !== 'name')
                        attribute(name, el.getAttribute(name));
                }
                var type = el.getAttribute('type');
                if (type !== null)
                    attribute('type', type);
                var live = el.value, value = el.getAttribute('value');
                if (value !== null || live !== '') {
                    attribute('value', live);
                    if (value !== live)
                        liveValues.push(elements.length, live); // this element's index
                }
                var inputName = el.getAttribute('name');
                if (inputName !== null)
                    attribute('name', inputName);
            } else {
                for (var j = 0; j < names.length; ++j)
                    attribute(names[j], el.getAttribute(names[j]));
            }
            tagText += '>';
            emit(tagText);
            position(start);
            tags.push(spans.length / 3);
            for (var s = 0; s < spans.length; ++s)
                position(start + spans[s]);
            position(length);
            starts.push(start);
            ends.push(length);
            elements.push(el);
            if (lossy)
                reparsed.push(elements.length - 1);
            if (html && VOID[tag] === true)
                return;
            if (html && RAW[tag] === true) {
                emit(el.textContent);
            } else {
                var content = tag === 'template' ? el.content : el;
                var first = content.firstChild;
                // The parse drops one line break right behind the start tag.
                if (html && LEADING_NEWLINE[tag] === true && first && first.nodeType === 3 &&
                    first.data.charAt(0) === '\n')
                    emit('\n');
                for (var c = first; c; c = c.nextSibling)
                    node(c);
            }
            emit('</' + tag + '>');
        }

        function node(n) {
            switch (n.nodeType) {
            case 1:
                element(n);
                break;
            case 3:
                emit(escapeText(n.data));
                break;
            case 8:
                emit('<!--' + n.data + '-->');
                break;
            default:
                break;
            }
        }

        for (var c = body.firstChild; c; c = c.nextSibling)
            node(c);
        window.__marlwickReadToken = token;
        var out = parts.join('');
        last = {token: token, text: out, starts: starts, ends: ends, elements: elements,
                reparsed: reparsed, liveValues: liveValues};
        return withTags ? [out, tags.join(',')] : out;
    }

    // The index of the last start tag that begins at or before `pos`, or -1.
    function tagAt(starts, pos) {
        var lo = 0, hi = starts.length - 1, found = -1;
        while (lo <= hi) {
            var mid = (lo + hi) >> 1;
            if (starts[mid] <= pos) {
                found = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        return found;
    }

    // The element that `tagText` parses to where `el` stands, when it is one element of the
    // same name and namespace and keeps an input's type; else null. An element of SVG or
    // MathML is read inside an svg or math element, as the page's parse read it. It only lends
    // its attributes, so one serves every element whose new tag reads alike.
    function parsedTag(tagText, el, template) {
        var ns = el.namespaceURI;
        var root = ns === SVG_NS ? 'svg' : ns === MATHML_NS ? 'math' : null;
        var wrapped = root !== null && el.localName !== root;
        template.innerHTML = wrapped ? '<' + root + '>' + tagText : tagText;
        var holder = template.content;
        if (wrapped) {
            holder = holder.firstChild;
            if (!holder || holder !== template.content.lastChild || holder.namespaceURI !== ns)
                return null;
        }
        var parsed = holder.firstChild;
        if (!parsed || parsed !== holder.lastChild || parsed.nodeType !== 1 ||
            parsed.localName !== el.localName || parsed.namespaceURI !== ns)
            return null;
        if (ns === HTML_NS && el.localName === 'input' &&
            parsed.getAttribute('type') !== el.getAttribute('type'))
            return null;
        return parsed;
    }

    // Gives `el` the attributes of `parsed`. One that setAttributeNS refuses (a page's sloppy
    // `""` leaves an attribute named `"`) comes over as a copy of the parsed one.
    function takeAttributes(el, parsed) {
        var mine = el.getAttributeNames();
        for (var i = mine.length - 1; i >= 0; --i) {
            if (!parsed.hasAttribute(mine[i]))
                el.removeAttribute(mine[i]);
        }
        for (var j = 0; j < parsed.attributes.length; ++j) {
            var a = parsed.attributes[j];
            if (el.getAttribute(a.name) === a.value)
                continue;
            try {
                el.setAttributeNS(a.namespaceURI, a.name, a.value);
            } catch (e) {
                el.setAttributeNodeNS(document.importNode(a, false));
            }
        }
    }

    // Every field as a fresh parse of the written text would have it.
    function resetFields(body) {
        var inputs = body.getElementsByTagName('input');
        for (var i = 0; i < inputs.length; ++i) {
            var input = inputs[i];
            if (input.type === 'file')
                continue;
            if (input.type === 'checkbox' || input.type === 'radio') {
                var checked = input.hasAttribute('checked');
                if (input.checked !== checked)
                    input.checked = checked;
            }
            var value = input.getAttribute('value');
            if (value !== null && input.value !== value)
                input.value = value;
        }
        var options = body.getElementsByTagName('option');
        for (var k = 0; k < options.length; ++k) {
            var selected = options[k].hasAttribute('selected');
            if (options[k].selected !== selected)
                options[k].selected = selected;
        }
        var areas = body.getElementsByTagName('textarea');
        for (var t = 0; t < areas.length; ++t) {
            if (areas[t].value !== areas[t].defaultValue)
                areas[t].value = areas[t].defaultValue;
        }
    }

    function apply(token, edits, texts) {
        var r = last;
        if (!r || r.token !== token || window.__marlwickReadToken !== token || !document.body)
            return 'stale';
        // Each start tag that changes, with its new text.
        // `keys` name a new tag by its own text and the indexes of the texts put in, so that
        // tags alike are parsed once, however long the texts.
        var changed = Object.create(null), keys = Object.create(null), order = [];
        var k = 0;
        while (k < edits.length) {
            var i = tagAt(r.starts, edits[k]);
            if (i < 0)
                return 'whole';
            var start = r.starts[i], end = r.ends[i];
            if (edits[k] >= end) // in a text, a comment or an end tag
                return 'whole';
            var tagText = '', key = '', pos = start;
            for (; k < edits.length && edits[k] < end; k += 3) {
                var from = edits[k], to = edits[k + 1];
                // Behind the tag's name and before its closing ">".
                if (from < start + 1 + r.elements[i].localName.length || to > end - 1)
                    return 'whole';
                tagText += r.text.slice(pos, from) + texts[edits[k + 2]];
                key += r.text.slice(pos, from) + '\u0000' + edits[k + 2] + '\u0000';
                pos = to;
            }
            changed[i] = tagText + r.text.slice(pos, end);
            keys[i] = key + r.text.slice(pos, end);
            order.push(i);
        }
        for (var n = 0; n < r.reparsed.length; ++n) {
            if (changed[r.reparsed[n]] === undefined) {
                changed[r.reparsed[n]] = keys[r.reparsed[n]] =
                    r.text.slice(r.starts[r.reparsed[n]], r.ends[r.reparsed[n]]);
                order.push(r.reparsed[n]);
            }
        }
        // Every new tag is parsed before the page is touched, so a refusal changes nothing.
        var template = document.createElement('template');
        var plans = [], parsedTags = new Map(); // many tags come out alike
        for (var p = 0; p < order.length; ++p) {
            var el = r.elements[order[p]], newTag = changed[order[p]];
            var parsed = parsedTags.get(keys[order[p]]);
            if (!parsed || parsed.localName !== el.localName ||
                parsed.namespaceURI !== el.namespaceURI ||
                (el.localName === 'input' && parsed.getAttribute('type') !== el.getAttribute('type'))) {
                parsed = parsedTag(newTag, el, template);
                if (parsed)
                    parsedTags.set(keys[order[p]], parsed);
            }
            if (!parsed)
                return 'whole';
            plans.push(el, parsed);
        }
        last = null;
        for (var v = 0; v < r.liveValues.length; v += 2) {
            if (changed[r.liveValues[v]] === undefined)
                r.elements[r.liveValues[v]].setAttribute('value', r.liveValues[v + 1]);
        }
        for (var q = 0; q < plans.length; q += 2)
            takeAttributes(plans[q], plans[q + 1]);
        resetFields(document.body);
        highlightSelects(token);
        return 'done';
    }

    var LISTED = 'button,fieldset,input,object,output,select,textarea';

    // Ties `field` to `form` (null: to no form) through the form attribute. A form without an
    // id gets one that no element has and that the page's text `html` does not hold, so no
    // reference of the page points at it.
    function tieToForm(field, form, html) {
        if (!form) {
            field.setAttribute('form', '');
            return;
        }
        if (!form.hasAttribute('id')) {
            var n = 0;
            while (document.getElementById('marlwick-form-' + n) ||
                   html.indexOf('marlwick-form-' + n) >= 0)
                ++n;
            form.id = 'marlwick-form-' + n;
        }
        if (form.id !== '' && document.getElementById(form.id) === form)
            field.setAttribute('form', form.id);
    }

    function whole(token, html) {
        var body = document.body;
        if (window.__marlwickReadToken !== token || !body)
            return false;
        last = null;
        var before = body.querySelectorAll(LISTED), owners = [];
        for (var i = 0; i < before.length; ++i)
            owners.push(before[i].form);
        var oldForms = new Map(), formList = body.getElementsByTagName('form');
        for (var f = 0; f < formList.length; ++f)
            oldForms.set(formList[f], f);
        var oldFormCount = formList.length;
        body.innerHTML = html;
        var after = body.querySelectorAll(LISTED), newForms = body.getElementsByTagName('form');
        // Another number of fields: the new text made other fields, none is tied back.
        if (after.length === before.length) {
            for (var j = 0; j < after.length; ++j) {
                var want = owners[j];
                if (after[j].localName !== before[j].localName)
                    continue;
                if (want && !want.isConnected) { // a form of the old body: its counterpart
                    if (newForms.length !== oldFormCount || !oldForms.has(want))
                        continue;
                    want = newForms[oldForms.get(want)];
                }
                if (after[j].form !== want)
                    tieToForm(after[j], want, html);
            }
        }
        highlightSelects(token);
        return true;
    }

    // On a later change the select follows its new option; one whose option has no background
    // of its own gets its own inline background back.
    function followChoice() {
        var chosen = this.options[this.selectedIndex];
        this.style.backgroundColor = chosen && chosen.style.backgroundColor
            ? chosen.style.backgroundColor : this.__marlwickOwnBackground;
    }

    function highlightSelects(token) {
        if (window.__marlwickReadToken !== token || !document.body)
            return;
        var all = document.body.querySelectorAll('select');
        for (var i = 0; i < all.length; ++i) {
            var s = all[i], o = s.options[s.selectedIndex];
            if (!o || !o.style.backgroundColor || s.__marlwickOwnBackground !== undefined)
                continue;
            s.__marlwickOwnBackground = s.style.backgroundColor;
            followChoice.call(s);
            s.addEventListener('change', followChoice);
        }
    }

    function emptyBody() {
        var b = document.body;
        return !b || (b.children.length === 0 && b.textContent.trim() === '');
    }

    window.__marlwick = {read: read, apply: apply, whole: whole,
                         highlightSelects: highlightSelects, emptyBody: emptyBody};
    return window.__marlwick;
})()
