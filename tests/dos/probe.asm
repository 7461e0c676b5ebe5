; PROBE.COM: a DOS program for the tests of DOS programs in Nelvo's window.
; It shows a line of bright white on blue at the top of the text screen,
; waits for a key (interrupt 16h) and then for a click of the left button
; (the mouse driver, interrupt 33h), and writes what it got to C:\PROBE.TXT:
;   key=K button=N x=X y=Y
; (N: how many presses of the left button the driver counted, X and Y where
; the last one was).
; Build: nasm -f bin probe.asm -o PROBE.COM
        org 100h

start:
        ; The line, straight into the text screen's memory.
        mov ax, 0B800h
        mov es, ax
        xor di, di
        mov si, banner
        mov ah, 1Fh                 ; bright white on blue
.show:  lodsb
        or al, al
        jz .shown
        stosw
        jmp .show
.shown: mov ah, 02h                 ; the cursor to the second row
        xor bh, bh
        mov dx, 0100h
        int 10h

        ; A key.
        xor ah, ah
        int 16h
        mov [key], al

        ; The mouse: reset, show its pointer, wait for a press of the left
        ; button (the driver counts presses, so a short click is not lost).
        xor ax, ax
        int 33h
        mov [mouse], ax
        mov ax, 1
        int 33h
.wait:  mov ax, 5
        xor bx, bx
        int 33h
        or bx, bx
        jz .wait
        mov [button], bx
        mov [xpos], cx
        mov [ypos], dx
        mov ax, 2
        int 33h

        ; The report.
        mov di, report
        mov si, keytext
        call copy
        mov al, [key]
        stosb
        mov si, buttontext
        call copy
        mov ax, [button]
        call decimal
        mov si, xtext
        call copy
        mov ax, [xpos]
        call decimal
        mov si, ytext
        call copy
        mov ax, [ypos]
        call decimal
        mov ax, 0A0Dh
        stosw
        mov cx, di
        sub cx, report              ; its length

        push cx
        mov ah, 3Ch                 ; create C:\PROBE.TXT
        xor cx, cx
        mov dx, filename
        int 21h
        pop cx
        jc .fail
        mov bx, ax
        mov ah, 40h                 ; write the report
        mov dx, report
        int 21h
        mov ah, 3Eh                 ; close
        int 21h
        mov ax, 4C00h
        int 21h
.fail:  mov ax, 4C01h
        int 21h

; Copies the zero-ended text at SI to DI (ES = the text screen: set DS).
copy:   push ds
        pop es
.next:  lodsb
        or al, al
        jz .done
        stosb
        jmp .next
.done:  ret

; Writes AX in decimal at DI.
decimal:
        push ds
        pop es
        mov bx, 10
        xor cx, cx
.digit: xor dx, dx
        div bx
        push dx
        inc cx
        or ax, ax
        jnz .digit
.out:   pop ax
        add al, '0'
        stosb
        loop .out
        ret

banner      db 'Nelvo DOS probe: press a key, then click', 0
keytext     db 'key=', 0
buttontext  db ' button=', 0
xtext       db ' x=', 0
ytext       db ' y=', 0
filename    db 'C:\PROBE.TXT', 0
key         db 0
mouse       dw 0
button      dw 0
xpos        dw 0
ypos        dw 0
report      times 64 db 0
