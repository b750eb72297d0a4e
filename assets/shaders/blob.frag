// A blob shadow: dark at the centre of its square, fading to nothing at the rim.
in vec2 vUv;

uniform vec4 uColor;

out vec4 fragColor;

void main() {
    float r = length(vUv * 2.0 - 1.0);
    float a = (1.0 - smoothstep(0.3, 1.0, r)) * uColor.a;
    if (a <= 0.002) discard;
    fragColor = vec4(uColor.rgb, a);
}
